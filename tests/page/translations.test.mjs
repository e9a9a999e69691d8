// Checks the es, de, it and pt texts of the text table against the glossary
// beside it (ui/glossary.json). I18N_MODULE may point at another copy of the module.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const moduleUrl = process.env.I18N_MODULE
  ? pathToFileURL(path.resolve(process.env.I18N_MODULE)).href
  : new URL('../../ui/i18n.js', import.meta.url).href;
const { I18N } = await import(moduleUrl);
const GLOSSARY = JSON.parse(readFileSync(new URL('../../ui/glossary.json', import.meta.url), 'utf8'));

const LANGS = ['es', 'de', 'it', 'pt'];
// Counts with a singular and a plural row of their own.
const SPLIT_COUNTS = new Set(['time.yearOne', 'time.yearMany', 'leak.seenOne', 'leak.seenMany']);

const pattern = (concept, lang) => new RegExp(GLOSSARY.concepts[concept].match[lang], 'iu');
const placeholderList = (text) => [...text.matchAll(/\{\w+\}/g)].map((m) => m[0]).sort();

// Each check takes a key, its row and a language and answers the faults it finds.
function sameAsFrench(key, row, lang) {
  if (row[lang] !== row.fr) return [];
  const allowed = GLOSSARY.sameAsFrench[row.fr];
  return allowed && allowed.langs.includes(lang) ? [] : [`${key}.${lang} is the French text "${row.fr}"`];
}

function placeholdersKept(key, row, lang) {
  const want = placeholderList(row.fr);
  const got = placeholderList(row[lang]);
  return JSON.stringify(want) === JSON.stringify(got) ? [] : [`${key}.${lang} holds ${got} instead of ${want}`];
}

function pluralWorkaround(key, row, lang) {
  const m = row[lang].match(/\((?:s|es|e|i|n|en)\)|\p{L}\/(?:i|e|s|es|n|en)\b/u);
  return m ? [`${key}.${lang} uses the plural workaround "${m[0]}"`] : [];
}

function termsUsed(key, row, lang) {
  const faults = [];
  for (const [name, concept] of Object.entries(GLOSSARY.concepts)) {
    const inFrench = pattern(name, 'fr').test(row.fr);
    const inText = pattern(name, lang).test(row[lang]);
    if (inFrench && !inText) faults.push(`${key}.${lang} lacks the term "${concept.term[lang]}" (${name})`);
    if (!inFrench && inText && !(concept.alsoIn && key in concept.alsoIn)) {
      faults.push(`${key}.${lang} uses "${concept.term[lang]}" (${name}) where the French does not name it`);
    }
  }
  return faults;
}

function readsForEveryCount(key, row, lang) {
  if (SPLIT_COUNTS.has(key) || !row[lang].includes('{n}')) return [];
  const { allowed, pluralArticles } = GLOSSARY.afterCount;
  const faults = [];
  for (const m of row[lang].matchAll(/(\S*)\s*\{n\}/gu)) {
    const rest = row[lang].slice(m.index + m[0].length);
    if (pluralArticles[lang].includes(m[1].toLowerCase()))
      faults.push(`${key}.${lang}: plural article "${m[1]}" before {n}`);
    const free =
      !/^\s+\p{L}/u.test(rest) ||
      allowed[lang].some((words) => new RegExp(`^\\s+${words.replace('.', '\\.')}(?![\\p{L}])`, 'u').test(rest));
    if (!free) faults.push(`${key}.${lang}: "${rest.trim().split(/\s/)[0]}" after {n} depends on the count`);
  }
  return faults;
}

function oneApostrophe(lang) {
  const texts = Object.values(I18N).map((row) => row[lang]);
  const straight = texts.filter((t) => t.includes("'"));
  const curly = texts.filter((t) => t.includes('\u2019'));
  return straight.length && curly.length ? [`${lang} mixes ' (${straight[0]}) and \u2019 (${curly[0]})`] : [];
}

const CHECKS = { sameAsFrench, placeholdersKept, pluralWorkaround, termsUsed, readsForEveryCount };

function faultsOfTable(check) {
  const faults = [];
  for (const [key, row] of Object.entries(I18N)) {
    for (const lang of LANGS) faults.push(...check(key, row, lang));
  }
  return faults;
}

for (const [name, check] of Object.entries(CHECKS)) {
  test(`every es, de, it and pt text passes ${name}`, () => {
    assert.deepEqual(faultsOfTable(check), []);
  });
}

test('each language writes its apostrophes one way', () => {
  assert.deepEqual(LANGS.flatMap(oneApostrophe), []);
});

test('the glossary names every concept in every language, and each term has its own form', () => {
  for (const [name, concept] of Object.entries(GLOSSARY.concepts)) {
    for (const lang of ['fr', ...LANGS]) {
      assert.equal(typeof concept.term[lang], 'string', `${name}.${lang}`);
      assert.match(concept.term[lang], pattern(name, lang), `${name}.${lang}`);
    }
    for (const key of Object.keys(concept.alsoIn ?? {})) assert.ok(key in I18N, `${name}: unknown key ${key}`);
  }
  for (const [text, { langs }] of Object.entries(GLOSSARY.sameAsFrench)) {
    assert.ok(
      Object.values(I18N).some((row) => row.fr === text),
      `no French text "${text}"`,
    );
    assert.ok(
      langs.every((l) => LANGS.includes(l)),
      text,
    );
  }
});

// Texts the checks must refuse: each shows one fault a translator can make.
const BAD = [
  ['val.mismatch', 'es', 'Las dos entradas no coinciden.', 'termsUsed'],
  ['val.mismatch', 'pt', 'As duas entradas não coincidem.', 'termsUsed'],
  ['discreet.codePh', 'it', 'Codice segreto di sblocco', 'termsUsed'],
  ['backup.restore', 'de', 'Wiederherstellen', 'termsUsed'],
  ['health.replaceLeaked', 'de', '{n} kompromittierte ersetzen', 'readsForEveryCount'],
  ['health.replaceLeaked', 'es', 'Reemplazar las {n} filtradas', 'readsForEveryCount'],
  ['health.healthy', 'it', '{n} account sani su {total}', 'readsForEveryCount'],
  ['health.healthy', 'pt', '{n} contas saudáveis de {total}', 'readsForEveryCount'],
  ['time.month', 'it', '{n} mese/i fa', 'pluralWorkaround'],
  ['time.month', 'pt', 'há {n} mês(es)', 'pluralWorkaround'],
  ['backup.imported', 'es', '{n} entrada(s) importada(s).', 'pluralWorkaround'],
  ['detail.lastChange', 'de', 'Letzte Änderung: {n}', 'placeholdersKept'],
  ['ph.name', 'es', 'Nom', 'sameAsFrench'],
];

test('the checks refuse texts with the faults they look for', () => {
  for (const [key, lang, text, name] of BAD) {
    const row = { ...I18N[key], [lang]: text };
    assert.notDeepEqual(CHECKS[name](key, row, lang), [], `${name} lets "${text}" pass`);
    assert.deepEqual(CHECKS[name](key, I18N[key], lang), [], `${name} refuses the table's ${key}.${lang}`);
  }
});
