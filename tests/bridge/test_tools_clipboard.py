"""copy_password, copy_text and clear_clipboard through the driver's clipboard."""
import pytest

from contents_support import add, locked, vault, vault_template  # noqa: F401  (fixtures)

TEXTS = ["plain", "", "two\nlines\r\nand an emoji \U0001F511", "  spaces kept  ", "\u00e9t\u00e9 \u6f22\u5b57"]


def clipboard(d):
    return d.send({"clipboard": True})["ok"], d.send({"clipboard": "secret"})["ok"]


@pytest.mark.parametrize("text", TEXTS)
def test_copy_text_keeps_the_text_and_offers_the_secret_hint(driver, text):
    assert driver.ok("copy_text", text=text) is None
    assert clipboard(driver) == (text, True)


def test_copy_password_and_clear(vault):
    entry = add(vault, "site", "p\u00e4ss\nw\U0001F511rd")
    assert vault.ok("copy_password", id=entry) is None
    assert clipboard(vault) == ("p\u00e4ss\nw\U0001F511rd", True)
    assert vault.ok("clear_clipboard") is None
    assert clipboard(vault) == ("", False)
    assert vault.ok("clear_clipboard") is None  # already empty
    assert clipboard(vault) == ("", False)


def test_copy_password_refusals_leave_the_clipboard(locked, vault):  # noqa: F811
    assert vault.ok("copy_text", text="before") is None
    assert vault.err("copy_password", id="no-such-id") == "e.entryNotFound"
    assert clipboard(vault) == ("before", True)
    assert locked.err("copy_password", id="x") == "e.locked"
    assert clipboard(locked) == ("", False)
    entry = add(vault, "site", "pw")
    assert vault.ok("lock_vault") is None
    assert vault.err("copy_password", id=entry) == "e.locked"
    assert clipboard(vault) == ("before", True)


def test_a_refusing_clipboard(vault):
    entry = add(vault, "site", "pw")
    assert vault.ok("copy_text", text="held") is None
    assert vault.send({"clipboard": "refuse"}) == {"ok": None}
    assert vault.err("copy_password", id=entry) == "e.copyFailed"
    assert vault.err("copy_text", text="x") == "e.copyFailed"
    assert vault.err("clear_clipboard") == "e.internal"
    assert vault.send({"clipboard": "accept"}) == {"ok": None}
    assert clipboard(vault) == ("held", True)
    assert vault.ok("copy_password", id=entry) is None
    assert clipboard(vault) == ("pw", True)


def test_copy_text_needs_a_text(driver):
    assert driver.err("copy_text", text=5).startswith("invalid args `text` for command `copy_text`")
