"""The bridge's own texts: unknown names and arguments that cannot be taken."""
import json

import pytest


def args_text(key, cmd, reason):
    return f"invalid args `{key}` for command `{cmd}`: {reason}"


@pytest.mark.parametrize("name", [
    "LOCK_VAULT", "lock_vault ", "lock", "lock_vaul", "", "lock_vault_lock_vault_lock_",
    "unlock_vault_and_then_more_bytes",
])
def test_unknown_names_answer_not_found(driver, name):
    assert driver.err(name) == f"Command {name} not found"


def test_extra_keys_are_ignored(driver):
    assert driver.ok("lock_vault", unrelated=[1, {"x": None}], more="text") is None


@pytest.mark.parametrize("value,found", [
    (5, "integer `5`"),
    (-3, "integer `-3`"),
    (6.5, "floating point `6.5`"),
    (True, "boolean `true`"),
    (None, "unit value"),
    (["x"], "sequence"),
    ({"a": 1}, "map"),
])
def test_a_text_of_the_wrong_type(driver, value, found):
    assert driver.err("unlock_vault", masterPassword=value) == args_text(
        "masterPassword", "unlock_vault", f"invalid type: {found}, expected a string")


@pytest.mark.parametrize("value,found", [
    ("true", 'string "true"'),
    ('say "hi"\n', 'string "say \\"hi\\"\\n"'),
    (1, "integer `1`"),
    (None, "unit value"),
    ([], "sequence"),
    ({}, "map"),
])
def test_a_boolean_of_the_wrong_type(driver, value, found):
    assert driver.err("set_discreet", on=value) == args_text(
        "on", "set_discreet", f"invalid type: {found}, expected a boolean")


def test_a_missing_key_names_the_first_parameter_not_taken(driver):
    assert driver.err("unlock_vault") == args_text(
        "masterPassword", "unlock_vault", "command unlock_vault missing required key masterPassword")
    # level is read after masterPassword: nothing is created when it is missing
    assert driver.err("create_vault", masterPassword="pw-123456", withRecovery=False) == args_text(
        "level", "create_vault", "command create_vault missing required key level")
    assert driver.ok("vault_exists") is False


def test_a_body_that_is_no_object_has_no_keys(driver):
    assert driver.call("unlock_vault", args=["pw"])["err"] == args_text(
        "masterPassword", "unlock_vault", "command unlock_vault missing required key masterPassword")


@pytest.mark.parametrize("months,reason", [
    (1.5, "invalid type: floating point `1.5`, expected i64"),
    ("3", 'invalid type: string "3", expected i64'),
    (9223372036854775808, "invalid value: integer `9223372036854775808`, expected i64"),
])
def test_months_must_be_a_signed_64_bit_integer(driver, months, reason):
    assert driver.err("find_old", months=months) == args_text("months", "find_old", reason)


def test_months_at_the_edges_reach_the_operation(driver):
    for months in (-3, -9223372036854775808, 9223372036854775807):
        assert driver.err("find_old", months=months) == "e.locked"


PW_OPTS = "struct PasswordOptions"


@pytest.mark.parametrize("options,reason", [
    ("twenty", f'invalid type: string "twenty", expected {PW_OPTS}'),
    (None, f"invalid type: unit value, expected {PW_OPTS}"),
    ([20, True, True, True], f"invalid length 4, expected {PW_OPTS} with 5 elements"),
    ([20, True, True, True, True, True], "invalid length 6, expected fewer elements in array"),
    ({"length": 20, "lowercase": True, "uppercase": True, "digits": True},
     "missing field `symbols`"),
    ({"length": -1, "lowercase": True, "uppercase": True, "digits": True, "symbols": True},
     "invalid value: integer `-1`, expected u64"),
    ({"length": 20, "lowercase": "yes", "uppercase": True, "digits": True, "symbols": True},
     'invalid type: string "yes", expected a boolean'),
])
def test_password_options_records(driver, options, reason):
    assert driver.err("generate_password", options=options) == args_text(
        "options", "generate_password", reason)


def test_a_record_as_an_array_reads_like_the_object(driver):
    by_array = driver.ok("generate_password", options=[20, True, True, True, True])
    by_object = driver.ok("generate_password", options={
        "length": 20, "lowercase": True, "uppercase": True, "digits": True, "symbols": True})
    assert len(by_array) == len(by_object) == 20


def test_a_field_given_twice_is_refused(driver):
    line = ('{"id":1,"cmd":"generate_password","args":{"options":'
            '{"length":20,"lowercase":true,"length":21,"uppercase":true,"digits":true,"symbols":true}}}')
    assert driver.raw(line) == {"id": 1, "err": args_text(
        "options", "generate_password", "duplicate field `length`")}


def test_fields_are_walked_in_key_order(driver):
    # both are wrong; "name" sorts before "url" whatever the text order
    entry = {"url": None, "username": "u", "password": "p", "note": "", "name": 7}
    assert driver.err("add_entry", input=entry) == args_text(
        "input", "add_entry", "invalid type: integer `7`, expected a string")
    entry = {"name": "n", "username": "u", "password": "p"}
    assert driver.err("add_entry", input=entry) == args_text(
        "input", "add_entry", "missing field `url`")


@pytest.mark.parametrize("entry,reason", [
    (["n", "u", "p", "url"], "invalid length 4, expected struct EntryInput with 8 elements"),
    (["n", "u", "p", "url", "note", "", "", [], "x"],
     "invalid length 9, expected fewer elements in array"),
    ({"name": "n", "username": "u", "password": "p", "url": "", "note": "", "group": None},
     "invalid type: unit value, expected a string"),
    ({"name": "n", "username": "u", "password": "p", "url": "", "note": "", "fields": {}},
     "invalid type: map, expected a sequence"),
    ({"name": "n", "username": "u", "password": "p", "url": "", "note": "", "fields": [5]},
     "invalid type: integer `5`, expected struct CustomField"),
    ({"name": "n", "username": "u", "password": "p", "url": "", "note": "",
      "fields": [{"label": "pin"}]}, "missing field `value`"),
])
def test_entry_input_records(driver, entry, reason):
    assert driver.err("add_entry", input=entry) == args_text("input", "add_entry", reason)


def test_a_complete_entry_input_reaches_the_operation(driver):
    for entry in (["n", "u", "p", "url", "note"],
                  {"name": "n", "username": "u", "password": "p", "url": "", "note": "",
                   "favorite": True, "fields": [{"label": "pin", "value": "1"}]}):
        assert driver.err("add_entry", input=entry) == "e.locked"


@pytest.mark.parametrize("order,reason", [
    ({"id": "a", "group": ""}, "invalid type: map, expected a sequence"),
    ([{"id": "a"}], "missing field `group`"),
    ([["a"]], "invalid length 1, expected struct EntryOrder with 2 elements"),
    (["a"], 'invalid type: string "a", expected struct EntryOrder'),
])
def test_entry_order_lists(driver, order, reason):
    assert driver.err("reorder_entries", order=order) == args_text("order", "reorder_entries", reason)


def test_group_order_lists_take_texts(driver):
    assert driver.err("reorder_groups", order=["a", 1]) == args_text(
        "order", "reorder_groups", "invalid type: integer `1`, expected a string")
    assert driver.err("reorder_groups", order=[]) == "e.locked"


@pytest.mark.parametrize("digits,reason", [
    (6.5, "invalid type: floating point `6.5`, expected u32"),
    (-1, "invalid value: integer `-1`, expected u32"),
    (4294967296, "invalid value: integer `4294967296`, expected u32"),
])
def test_totp_input_numbers(driver, digits, reason):
    inp = {"label": "l", "issuer": "i", "secret": "JBSWY3DPEHPK3PXP", "digits": digits, "period": 30}
    assert driver.err("add_totp", input=inp) == args_text("input", "add_totp", reason)
    assert driver.err("add_totp", input=["l", "i", "JBSWY3DPEHPK3PXP", 6]) == args_text(
        "input", "add_totp", "invalid length 4, expected struct TotpInput with 5 elements")


def test_every_line_gets_one_answer_in_order(driver):
    lines = ["not json", "[1,2]", '{"cmd": 5}', '{"id": [1, {"a": 2}], "cmd": "nope_nope_nope"}',
             '{"id": 9, "cmd": "lock_vault"}', "\ufeff{}", "{} {}"]
    answers = [driver.raw(line) for line in lines]
    assert all("err" in a for a in answers[:4])
    assert answers[3] == {"id": [1, {"a": 2}], "err": "Command nope_nope_nope not found"}
    assert answers[4] == {"id": 9, "ok": None}
    assert "err" in answers[5] and "err" in answers[6]


def test_the_driver_ends_after_all_answers(make_driver):
    d = make_driver()
    for i in range(20):
        d.proc.stdin.write(json.dumps({"id": i, "cmd": "is_unlocked"}) + "\n")
    d.proc.stdin.close()
    out = d.proc.stdout.read().splitlines()
    assert d.proc.wait(timeout=30) == 0
    assert sorted(json.loads(line)["id"] for line in out) == list(range(20))


def test_lines_are_framed_however_they_arrive(make_driver):
    d = make_driver()
    big = json.dumps({"id": "big", "cmd": "lock_vault", "args": {"pad": "x" * 300_000}})
    pieces = [
        '{"id": 1, "cmd": "is_unlocked"}\n{"id": 2, "cmd": "is_unlocked"}\r\n',  # two in one write, CRLF
        '{"id": 3, "cmd": "is_unl', 'ocked"}\n',  # one line over two writes
        big[:70_000], big[70_000:] + "\n",  # longer than any single read
        "\n",  # an empty line is invalid JSON, and still answered
        '{"id": 4, "cmd": "is_unlocked"}',  # the last line needs no line feed
    ]
    for piece in pieces:
        d.proc.stdin.write(piece)
        d.proc.stdin.flush()
    d.proc.stdin.close()
    out = [json.loads(line) for line in d.proc.stdout.read().splitlines()]
    assert d.proc.wait(timeout=30) == 0
    # Commands answer as their tasks end, so only the set of answers is fixed.
    errors = [a for a in out if "id" not in a]
    assert sorted((json.dumps(a) for a in out if "id" in a)) == sorted(json.dumps(a) for a in [
        {"id": 1, "ok": False}, {"id": 2, "ok": False}, {"id": 3, "ok": False}, {"id": "big", "ok": None},
        {"id": 4, "ok": False}])
    assert len(errors) == 1 and errors[0]["err"].startswith("invalid JSON: ")
