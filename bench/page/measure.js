// The workspace benchmark's side in the page, the same in Chromium and in
// WebKitGTK: each figure runs from the action (an event dispatched as the
// page's own listeners receive it) to the task after the next animation
// frame, once that frame is painted. "work" is the script and layout of the
// action: its handlers with a forced layout, plus the callbacks of the frame
// that draws it (a search keystroke and a scroll are drawn there).
// Evaluated as a script by both runners; it defines window.orvaneBench.
window.orvaneBench = (() => {
  const $ = (id) => document.getElementById(id);
  const list = () => $('entry-list');
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const FRAME = 1000 / 60;
  // One budget per figure: [what is compared, limit in ms].
  const TARGETS = {
    redraw: ['work', 16, 'frame', 2 * FRAME],
    clear: ['work', 16, 'frame', 2 * FRAME],
    keystroke: ['work', 16],
    scroll: ['work', 16],
    change: ['frame', 100],
    unlock: ['over', 100],
  };

  async function until(test, what, ms = 120000) {
    const end = performance.now() + ms;
    while (!test()) {
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
      await wait(5);
    }
  }

  async function timed(act) {
    await wait(120);
    const t0 = performance.now();
    act();
    void document.body.offsetHeight;
    const sync = performance.now() - t0;
    const t1 = performance.now();
    const inFrame = await new Promise((resolve) =>
      requestAnimationFrame((ts) => {
        void document.body.offsetHeight;
        resolve(performance.now() - Math.max(ts, t1));
      }),
    );
    await new Promise((r) => setTimeout(r, 0));
    return { work: sync + inFrame, frame: performance.now() - t0, li: document.querySelectorAll('li').length };
  }

  function type(text) {
    const field = $('search');
    field.value = text;
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text.slice(-1) }));
  }

  async function toEnd() {
    list().scrollTop = list().scrollHeight;
    await painted();
  }

  /** One round of the list figures; `spare` names an empty group, `query` the typed text. */
  async function round({ spare, query, nomatch, group }) {
    const out = {};
    await toEnd();
    out.redraw = await timed(() =>
      document.querySelector(`#entry-list [data-action="toggle-group"][data-group="${spare}"]`).click(),
    );
    type(nomatch);
    await painted();
    out.clear = await timed(() => type(''));
    list().scrollTop = 0;
    await painted();
    out.keys = [];
    for (let i = 1; i <= query.length; i++) out.keys.push(await timed(() => type(query.slice(0, i))));
    type('');
    await painted();
    list().scrollTop = Math.floor(list().scrollHeight / 2);
    await painted();
    out.scroll = await timed(() => {
      list().scrollTop += list().clientHeight;
    });
    // A change goes through the backend and the full refresh.
    $('add-group-btn').click();
    $('group-name').value = group;
    await wait(120);
    for (const li of list().children) li.dataset.stale = '1';
    const t0 = performance.now();
    $('group-form').requestSubmit();
    await until(() => !list().querySelector(':scope > [data-stale]'), 'the refresh');
    await painted();
    out.change = { frame: performance.now() - t0, li: document.querySelectorAll('li').length };
    out.change.commands = await refreshCommands();
    // The backend's own part of the change: the same command alone.
    await wait(120);
    const c0 = performance.now();
    await window.orvane.invoke('create_group', { name: `${group} alone` });
    out.change.create = performance.now() - c0;
    return out;
  }

  /**
   * Locks through the page, times the unlock command alone, then unlocks
   * through the page until rows are painted. "over" counts from the page's
   * own mark where that unlock's command answered: the derivation's spread
   * from one run to the next stays out of it.
   */
  async function unlock(password) {
    if ($('screen-unlock').hidden) {
      $('lock-btn').click();
      await until(() => !$('screen-unlock').hidden, 'the unlock screen');
    }
    await wait(200);
    const c0 = performance.now();
    await window.orvane.invoke('unlock_vault', { masterPassword: password });
    const command = performance.now() - c0;
    await window.orvane.invoke('lock_vault', {});
    await wait(200);
    $('unlock-pw').value = password;
    const t0 = performance.now();
    $('unlock-btn').click();
    await until(() => list().querySelector(':scope > .entry'), 'the rows');
    await painted();
    const rows = performance.now() - t0;
    const answered = performance.getEntriesByName('unlock_vault', 'mark').pop();
    if (!answered || answered.startTime < t0) throw new Error('the page did not mark the unlock answered');
    const own = answered.startTime - t0;
    return { command, own, rows, over: rows - own };
  }

  /** The refresh's four commands alone, through the bridge: the floor of a change. */
  async function refreshCommands() {
    const t0 = performance.now();
    for (const cmd of ['vault_level', 'list_groups', 'list_group_favorites', 'list_entries'])
      await window.orvane.invoke(cmd, {});
    return performance.now() - t0;
  }

  const median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    const m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
  };

  /**
   * The table of medians, each with its ratio to its target (at most 1 meets
   * it). `floors`, when given, are the engine's own round trips of an answer
   * of the list's size and its JSON.parse (one per round, from webkit.py).
   */
  function table(rounds, unlocks, query, floors) {
    const lines = [];
    const row = (label, kind, samples) => {
      const t = TARGETS[kind];
      const med = (k) => median(samples.map((s) => s[k]));
      const figures = ['work', 'frame', 'over'].filter((k) => samples[0][k] !== undefined);
      const ratios = [];
      for (let i = 0; i < t.length; i += 2)
        ratios.push(`${t[i]}/${t[i + 1].toFixed(1)} = ${(med(t[i]) / t[i + 1]).toFixed(2)}`);
      const met = ratios.every((r) => Number(r.split('= ')[1]) <= 1) ? 'met' : 'MISSED';
      lines.push(
        `${label.padEnd(28)} ${figures.map((k) => `${k} ${med(k).toFixed(1).padStart(7)} ms`).join('  ')}` +
          `  li ${String(samples[0].li ?? '-').padStart(4)}  ratio ${ratios.join(', ')}  ${met}`,
      );
    };
    row(
      'full redraw (collapse)',
      'redraw',
      rounds.map((r) => r.redraw),
    );
    row(
      'clear the search',
      'clear',
      rounds.map((r) => r.clear),
    );
    [...query].forEach((_, i) =>
      row(
        `keystroke "${query.slice(0, i + 1)}"`,
        'keystroke',
        rounds.map((r) => r.keys[i]),
      ),
    );
    row(
      'scroll one screen',
      'scroll',
      rounds.map((r) => r.scroll),
    );
    row(
      'new group to redrawn list',
      'change',
      rounds.map((r) => r.change),
    );
    const commands = median(rounds.map((r) => r.change.commands));
    const create = median(rounds.map((r) => r.change.create));
    lines.push(
      `${''.padEnd(28)} (the refresh's commands alone, one after another ${commands.toFixed(1)} ms; ` +
        `create_group alone ${create.toFixed(1)} ms)`,
    );
    // The engine's part no page can save: the list's answer crossing and its parse.
    const reply = floors && median(floors.map((f) => f.large + f.parse));
    // The same after the engines idled long enough to give their freed pages
    // back: what a refresh after a change or an unlock meets.
    const cold = floors && median(floors.map((f) => f.coldLarge + f.coldParse));
    const pad = ''.padEnd(28);
    if (floors) {
      const change = median(rounds.map((r) => r.change.frame));
      lines.push(
        `${pad} floor: create_group alone + the engine's answer of the list's size ` +
          `${median(floors.map((f) => f.large)).toFixed(1)} ms + its JSON.parse ` +
          `${median(floors.map((f) => f.parse)).toFixed(1)} ms = ${(create + reply).toFixed(1)} ms; ` +
          `ratio ${(change / (create + reply)).toFixed(2)}, above it ${(change - create - reply).toFixed(1)} ms`,
      );
      lines.push(
        `${pad} (the same answer as a script value instead of the reply's message: ` +
          `${median(floors.map((f) => f.value)).toFixed(1)} ms)`,
      );
      lines.push(
        `${pad} cold floor: create_group alone + the answer after the engines idled ` +
          `${median(floors.map((f) => f.coldLarge)).toFixed(1)} ms + its JSON.parse ` +
          `${median(floors.map((f) => f.coldParse)).toFixed(1)} ms = ${(create + cold).toFixed(1)} ms; ` +
          `ratio ${(change / (create + cold)).toFixed(2)}, above it ${(change - create - cold).toFixed(1)} ms`,
      );
    }
    row('unlock to painted rows', 'unlock', unlocks);
    const cmd = median(unlocks.map((u) => u.command));
    lines.push(
      `${pad} (its command ${median(unlocks.map((u) => u.own)).toFixed(1)} ms, to rows ` +
        `${median(unlocks.map((u) => u.rows)).toFixed(1)} ms; over, in order: ` +
        `${unlocks.map((u) => u.over.toFixed(0)).join(', ')} ms; the command alone, apart: ${cmd.toFixed(1)} ms)`,
    );
    if (floors) {
      const over = median(unlocks.map((u) => u.over));
      lines.push(
        `${pad} floor: the engine's answer of the list's size and its parse ${reply.toFixed(1)} ms; ` +
          `ratio ${(over / reply).toFixed(2)}, above it ${(over - reply).toFixed(1)} ms`,
      );
      lines.push(
        `${pad} cold floor: the same after the engines idled ${cold.toFixed(1)} ms; ` +
          `ratio ${(over / cold).toFixed(2)}, above it ${(over - cold).toFixed(1)} ms`,
      );
    }
    return lines;
  }

  return { round, unlock, table, until, painted };
})();
