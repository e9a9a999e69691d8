"""German and Italian texts in the real window at 900x640: the workspace, the
editor, the health audit and the settings show no text that overflows its
box, and German buttons and tabs stay within about 1.3 times the width the
French label gives them. Screenshots of each view are kept under tests/artifacts/."""
import pytest

from conftest import WebDriver, XWindow, free_port, wait_for
from test_screens import click, screens, screenshot, shown, type_into

PW = "correct horse battery"
# Wider than this is too long for a German button or tab ("about 1.3").
MAX_RATIO = 1.35

# Every visible element with text of its own whose content is wider or
# taller than its box, or that leaves the window or the box that clips it;
# user content is skipped.
OVERFLOWS = """
const out = [];
for (const el of document.querySelectorAll('body *')) {
  if (!el.getClientRects().length || el.closest('#entry-list, .health__list, .detail__head')) continue;
  if (![...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim())) continue;
  const cs = getComputedStyle(el);
  if (cs.visibility === 'hidden' || el.closest('[hidden]')) continue;
  const r = el.getBoundingClientRect();
  const text = el.textContent.trim().slice(0, 60);
  if (r.right > innerWidth + 0.5 || r.left < -0.5) out.push(`${text}: leaves the window`);
  let clip = el.parentElement;
  while (clip && getComputedStyle(clip).overflowX === 'visible') clip = clip.parentElement;
  const c = clip && clip.getBoundingClientRect();
  if (c && (r.right > c.right + 0.5 || r.left < c.left - 0.5)) out.push(`${text}: cut off by its container`);
  if (el.clientWidth > 0 && !['auto', 'scroll'].includes(cs.overflowX) && el.scrollWidth > el.clientWidth + 1)
    out.push(`${text}: ${el.scrollWidth}px in ${el.clientWidth}px`);
  if (el.clientHeight > 0 && !['auto', 'scroll'].includes(cs.overflowY) && el.scrollHeight > el.clientHeight + 1)
    out.push(`${text}: ${el.scrollHeight}px high in ${el.clientHeight}px`);
}
return out;
"""

# [label, width of its box, width of the box with the French label] of the
# visible buttons and tabs whose label is a text of the table.
WIDTHS = """
const [lang, done] = arguments;
import('/i18n.js').then(({ I18N }) => {
  const ctx = document.createElement('canvas').getContext('2d');
  const width = (text, cs) => { ctx.font = cs.font; return ctx.measureText(text).width; };
  const rows = Object.values(I18N);
  const out = [];
  for (const el of document.querySelectorAll('button, .spacetab, .settings-nav__item')) {
    if (!el.getClientRects().length || el.closest('[hidden]')) continue;
    const node = el.querySelector('[data-i18n]') || el;
    const label = node.textContent.trim();
    const fits = (text) => {
      const [pre, post] = text.split('{n}');
      if (post === undefined) return text === label;
      const mid = label.slice(pre.length, label.length - post.length);
      return label.startsWith(pre) && label.endsWith(post) && /^\\d+$/.test(mid);
    };
    const row = rows.find((r) => fits(r[lang]));
    if (!row || !label) continue;
    const n = (label.match(/[0-9]+/) || [''])[0];
    const cs = getComputedStyle(node);
    const box = el.getBoundingClientRect().width;
    out.push([label, box, box - width(label, cs) + width(row.fr.replace('{n}', n), cs)]);
  }
  done(out);
}, (e) => done(String(e)));
"""


def overflows(wd):
    return wd.run(OVERFLOWS)


def too_wide(wd, lang):
    measured = wd.run_async(WIDTHS, lang)
    assert isinstance(measured, list) and measured, measured
    return [f"{label}: {w:.0f}px against {fr:.0f}px" for label, w, fr in measured if w > MAX_RATIO * fr]


def add_entry(wd, name, password):
    click(wd, "#add-btn")
    wait_for(lambda: shown(wd, "#detail-edit"), 10, "the editor")
    type_into(wd, "#f-name", name)
    type_into(wd, "#f-username", "me@example.org")
    type_into(wd, "#f-password", password)
    click(wd, "#entry-form [type=submit]")
    wait_for(lambda: not shown(wd, "#detail-edit")
             and wd.run("return document.querySelector('#detail .detail__name')?.textContent") == name,
             15, f"{name} saved")


@pytest.fixture
def offline_webdriver(home):
    # The breach service points at a closed loopback port, so the audit's leak check fails.
    env = dict(home.env, ORVANE_PWNED_URL=f"https://127.0.0.1:{free_port()}")
    wd = WebDriver(env)
    yield wd
    wd.close()


@pytest.mark.parametrize("lang", ["de", "it"])
def test_views_fit_their_texts(offline_webdriver, home, lang):
    wd = offline_webdriver
    wd.start()
    win = XWindow.find()
    assert win.size() == (900, 640)
    wait_for(lambda: screens(wd) == ["screen-create"], 15, "the create screen")
    wd.reload("localStorage.setItem('lang', arguments[0])", lang)
    wait_for(lambda: wd.run("return document.documentElement.lang") == lang
             and screens(wd) == ["screen-create"], 15, "the page in the new language")
    type_into(wd, "#create-pw", PW)
    type_into(wd, "#create-pw2", PW)
    click(wd, "#create-btn")
    wait_for(lambda: screens(wd) == ["screen-vault"], 30, "the workspace")

    faults = {}
    # Two entries sharing a weak password fill the audit's lists.
    add_entry(wd, "Mail box", "abc12345")
    add_entry(wd, "Bank", "abc12345")
    screenshot(win, f"i18n-{lang}-workspace.png")
    faults["workspace"] = overflows(wd) + too_wide(wd, lang)

    click(wd, "#add-btn")
    wait_for(lambda: shown(wd, "#detail-edit"), 10, "the editor")
    screenshot(win, f"i18n-{lang}-editor.png")
    faults["editor"] = overflows(wd) + too_wide(wd, lang)
    click(wd, "#cancel-btn")
    wait_for(lambda: not shown(wd, "#detail-edit"), 10, "the editor closed")

    click(wd, "#health-btn")
    wait_for(lambda: wd.run("return !!document.querySelector('#health-body [data-action=health-check-leaks]')"),
             30, "the audit with its failed leak check")
    screenshot(win, f"i18n-{lang}-health.png")
    faults["health"] = overflows(wd) + too_wide(wd, lang)
    click(wd, "#health-close-x")
    wait_for(lambda: not shown(wd, "#health-modal"), 10, "the audit closed")

    click(wd, "#open-settings-btn")
    # The opening ends by showing the vault tab; a click before that is undone.
    wait_for(lambda: shown(wd, "#settings-modal") and shown(wd, "#pw-settings-body") and wd.run(
        "return document.querySelector('#settings-nav .is-active').dataset.section") == "vault", 15, "the settings")
    for section in ("general", "vault", "totp"):
        click(wd, f'#settings-nav [data-section="{section}"]')
        wait_for(lambda: shown(wd, f'.settings-section[data-section="{section}"]'), 15, f"the {section} tab")
        screenshot(win, f"i18n-{lang}-settings-{section}.png")
        faults[f"settings {section}"] = overflows(wd) + too_wide(wd, lang)
    # The backup row sits below the fold of the vault tab.
    click(wd, '#settings-nav [data-section="vault"]')
    wait_for(lambda: shown(wd, "#restore-btn"), 15, "the vault tab again")
    wd.run("document.getElementById('restore-btn').scrollIntoView({block: 'center'})")
    screenshot(win, f"i18n-{lang}-settings-backup.png")
    # The probe itself sees a label too long for its row.
    label = wd.run("const b = document.getElementById('restore-btn'); const was = b.textContent;"
                   " b.textContent = was.repeat(8); return was;")
    assert any(f.startswith(label * 3) for f in overflows(wd)), overflows(wd)
    wd.run("document.getElementById('restore-btn').textContent = arguments[0];", label)

    if lang != "de":  # the width limit is the German one
        faults = {view: [f for f in found if "against" not in f] for view, found in faults.items()}
    assert {view: found for view, found in faults.items() if found} == {}
