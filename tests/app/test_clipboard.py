"""The clipboard commands in the real program: what another X client reads
back, the history hint among the offered targets, and the clear."""
from conftest import wait_for, xclip

HINT = "x-kde-passwordManagerHint"


def invoke(webdriver, name, args=None):
    return webdriver.invoke(name, args)


def test_copies_carry_the_text_and_the_history_hint(webdriver):
    webdriver.start()
    text = "first line\nsecond \U0001F511 line"
    assert invoke(webdriver, "copy_text", {"text": text}) == {"ok": None}
    assert xclip() == text
    targets = xclip("-t", "TARGETS").split()
    assert "UTF8_STRING" in targets and HINT in targets
    assert xclip("-t", HINT) == "secret"

    assert invoke(webdriver, "create_vault", {"masterPassword": "correct horse battery", "level": "normal",
                                              "withRecovery": False}) == {"ok": None}
    entry = {"name": "site", "username": "u", "password": "p\u00e4ss \U0001F511", "url": "", "note": ""}
    entry_id = invoke(webdriver, "add_entry", {"input": entry})["ok"]
    assert invoke(webdriver, "copy_password", {"id": entry_id}) == {"ok": None}
    assert xclip() == "p\u00e4ss \U0001F511"
    assert HINT in xclip("-t", "TARGETS").split()

    assert invoke(webdriver, "clear_clipboard") == {"ok": None}
    assert wait_for(lambda: xclip() == "", 5, "the cleared clipboard")
    assert HINT not in xclip("-t", "TARGETS").split()
