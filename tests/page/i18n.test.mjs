// Checks the page's text table (ui/i18n.js).
// I18N_MODULE may point at another copy of the module.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const moduleUrl = process.env.I18N_MODULE
  ? pathToFileURL(path.resolve(process.env.I18N_MODULE)).href
  : new URL('../../ui/i18n.js', import.meta.url).href;
const { I18N } = await import(moduleUrl);

const LANGS = ['fr', 'en', 'es', 'de', 'it', 'pt'];

const FAMILY_COUNTS = {
  tab: 2,
  title: 9,
  create: 3,
  unlock: 3,
  gauge: 1,
  security: 1,
  level: 8,
  ph: 17,
  btn: 10,
  empty: 2,
  settings: 20,
  health: 11,
  emergency: 17,
  backup: 8,
  detail: 11,
  fav: 1,
  group: 5,
  idle: 5,
  totpCreate: 3,
  totpUnlock: 1,
  gen: 5,
  totp: 2,
  pwned: 1,
  password: 2,
  entry: 8,
  strength: 4,
  time: 7,
  leak: 4,
  val: 7,
  load: 5,
  e: 28,
  recovery: 18,
  recover: 4,
  tray: 2,
  decoy: 3,
  discreet: 4,
  update: 10,
  rotate: 4,
};

const KEY_NAMES = {
  tab: 'passwords totp',
  title: 'minimize maximize close settings lock actions health favorite unfavorite',
  create: 'title hint button',
  unlock: 'title button forgot',
  gauge: 'label',
  security: 'level',
  level: 'normal fort parano normalDesc fortDesc paranoDesc title note',
  ph: 'master confirm search name username password url note groupName totpMaster totpLabel totpIssuer totpSecret currentPw newPw confirmNew recovery',
  btn: 'add edit save cancel generate confirm addSimple rename delete copy',
  empty: 'entries totp',
  settings:
    'title language theme master masterTotp vaultShort emergency backup import pwRotate autolock location recovery general lockedVault lockedTotp autostart discreet discreetHint updates',
  health: 'title analyzing healthy weak reused leaks old checkingLeaks leaksFailed retry replaceLeaked',
  emergency:
    'open title docTitle subtitle what locationLabel recoverTitle step1 step2 step3 recoveryOn recoveryOff fillTitle masterLabel recoveryLabel dateLabel print',
  backup: 'export restore importCsv exporting exported importing imported confirmRestore',
  detail: 'pwOld select noName identifiant password strength note lastChange unknown checkLeaks replaceGen',
  fav: 'title',
  group: 'pin unpin none newTitle renameTitle',
  idle: '30s 1m 5m 15m never',
  totpCreate: 'title hint button',
  totpUnlock: 'title',
  gen: 'length chars phrase words separator',
  totp: 'newTitle note',
  pwned: 'replacing',
  password: 'title titleTotp',
  entry: 'typeLogin typeNote addField fieldLabel fieldValue fieldSecret newTitle editTitle',
  strength: '0 1 2 3',
  time: 'now min hour day month yearOne yearMany',
  leak: 'checking none seenOne seenMany',
  val: 'min8 mismatch nameRequired groupRequired masterRequired secretRequired otpauthInvalid',
  load: 'creating unlocking reencrypting generating recovering',
  e: 'alreadyExists notFound locked wrongPassword entryNotFound groupExists groupNameEmpty corrupt internal invalidSecret totpExists totpNotFound totpLocked totpCorrupt copyFailed hibpFailed hibpUnreadable genFailed vaultAtLocation genCharset genLength badBackup csvInvalid csvEmpty noRecovery updateCheck updateInstall updateNone',
  recovery:
    'opt optHint title warn copy copied done on off setup disable reset renew never every1m every3m every6m every1y',
  recover: 'title titleTotp hint button',
  tray: 'show quit',
  decoy: 'appName placeholder trayShow',
  discreet: 'codePh save active tooShort',
  update: 'current checkLabel check checking upToDate title available now later installing',
  rotate: 'title hint now later',
};
const ALL_KEYS = Object.entries(KEY_NAMES).flatMap(([fam, names]) => names.split(' ').map((n) => `${fam}.${n}`));

// Error keys with their French and English texts.
const ERRORS = {
  'e.alreadyExists': ['Un coffre existe déjà', 'A vault already exists'],
  'e.notFound': ['Aucun coffre trouvé', 'No vault found'],
  'e.locked': ['Coffre verrouillé', 'Vault locked'],
  'e.wrongPassword': ['Mot de passe incorrect', 'Incorrect password'],
  'e.entryNotFound': ['Entrée introuvable', 'Entry not found'],
  'e.groupExists': ['Ce groupe existe déjà', 'This group already exists'],
  'e.groupNameEmpty': ['Le nom du groupe est requis', 'Group name is required'],
  'e.corrupt': ['Coffre illisible ou corrompu', 'Unreadable or corrupted vault'],
  'e.internal': ['Erreur interne', 'Internal error'],
  'e.invalidSecret': ['Clé secrète invalide (base32 attendu)', 'Invalid secret key (base32 expected)'],
  'e.totpExists': ['Un coffre 2FA existe déjà', 'A 2FA vault already exists'],
  'e.totpNotFound': ['Aucun coffre 2FA', 'No 2FA vault'],
  'e.totpLocked': ['Coffre 2FA verrouillé', '2FA vault locked'],
  'e.totpCorrupt': ['Coffre 2FA illisible ou corrompu', 'Unreadable or corrupted 2FA vault'],
  'e.copyFailed': ['Copie impossible', 'Copy failed'],
  'e.hibpFailed': ['Connexion à Have I Been Pwned impossible', 'Could not reach Have I Been Pwned'],
  'e.hibpUnreadable': ['Réponse illisible', 'Unreadable response'],
  'e.genFailed': ['Génération impossible', 'Generation failed'],
  'e.vaultAtLocation': ['Un coffre existe déjà à cet emplacement', 'A vault already exists at this location'],
  'e.genCharset': ['Choisissez au moins un type de caractère', 'Choose at least one character type'],
  'e.genLength': ['Longueur invalide', 'Invalid length'],
  'e.badBackup': ['Fichier de sauvegarde invalide', 'Invalid backup file'],
  'e.csvInvalid': ['CSV illisible ou colonnes non reconnues', 'Unreadable CSV or unrecognized columns'],
  'e.csvEmpty': ['Aucune entrée trouvée dans le CSV', 'No entries found in the CSV'],
  'e.noRecovery': ['Aucune clé de récupération configurée', 'No recovery key set up'],
  'e.updateCheck': ['Échec de la vérification des mises à jour.', 'Update check failed.'],
  'e.updateInstall': ['Échec de l\u2019installation de la mise à jour.', 'Update installation failed.'],
  'e.updateNone': ['Aucune mise à jour disponible.', 'No update available.'],
};

// Rows that hold placeholders, with their names.
const PLACEHOLDER_ROWS = {
  'health.healthy': ['n', 'total'],
  'backup.imported': ['n'],
  'health.replaceLeaked': ['n'],
  'time.min': ['n'],
  'time.hour': ['n'],
  'time.day': ['n'],
  'time.month': ['n'],
  'time.yearOne': ['n'],
  'time.yearMany': ['n'],
  'leak.seenOne': ['n'],
  'leak.seenMany': ['n'],
  'detail.lastChange': ['v'],
  'update.current': ['v'],
  'update.available': ['v'],
};

const placeholders = (text) => [...new Set([...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]))].sort();
const familyOf = (key) => key.slice(0, key.indexOf('.'));

test('the table holds exactly 256 keys', () => {
  assert.equal(typeof I18N, 'object');
  assert.ok(I18N !== null);
  assert.equal(Object.keys(I18N).length, 256);
});

test('the keys are exactly the known keys', () => {
  assert.equal(ALL_KEYS.length, 256);
  assert.deepEqual(Object.keys(I18N).sort(), [...ALL_KEYS].sort());
});

test('every row has exactly the six languages, each a non-empty text', () => {
  for (const [key, row] of Object.entries(I18N)) {
    assert.deepEqual(Object.keys(row).sort(), [...LANGS].sort(), key);
    for (const lang of LANGS) {
      assert.equal(typeof row[lang], 'string', `${key}.${lang}`);
      assert.ok(row[lang].trim().length > 0, `${key}.${lang} is empty`);
    }
  }
});

test('every language holds the same placeholders as French', () => {
  for (const [key, row] of Object.entries(I18N)) {
    const ref = placeholders(row.fr);
    for (const lang of LANGS) {
      assert.deepEqual(placeholders(row[lang]), ref, `${key}.${lang}: ${row[lang]}`);
    }
  }
});

test('placeholders occur in exactly the expected rows', () => {
  for (const [key, row] of Object.entries(I18N)) {
    assert.deepEqual(placeholders(row.fr), [...(PLACEHOLDER_ROWS[key] ?? [])].sort(), key);
  }
});

test('the error keys are exactly the 28 backend error keys', () => {
  const errorKeys = Object.keys(I18N)
    .filter((k) => familyOf(k) === 'e')
    .sort();
  assert.equal(errorKeys.length, 28);
  assert.deepEqual(errorKeys, Object.keys(ERRORS).sort());
});

test('the error texts match in French and English', () => {
  for (const [key, [fr, en]] of Object.entries(ERRORS)) {
    assert.equal(I18N[key].fr, fr, key);
    assert.equal(I18N[key].en, en, key);
  }
});

test('the key count per family matches', () => {
  const counts = {};
  for (const key of Object.keys(I18N)) {
    assert.match(key, /^[A-Za-z]+\.[A-Za-z0-9]+$/, key);
    counts[familyOf(key)] = (counts[familyOf(key)] ?? 0) + 1;
  }
  assert.deepEqual(counts, FAMILY_COUNTS);
});

test('no text names Windows', () => {
  for (const [key, row] of Object.entries(I18N)) {
    for (const lang of LANGS) {
      assert.ok(!/windows/i.test(row[lang]), `${key}.${lang}: ${row[lang]}`);
    }
  }
});

test('the start-at-login label names the session', () => {
  assert.equal(I18N['settings.autostart'].fr, 'Démarrer avec la session');
  assert.equal(I18N['settings.autostart'].en, 'Start with the session');
});

// The page is served the build's copy (ORVANE_BUILD/ui/i18n.js): the same rows, keys and texts in the same order.
test('the served copy of the table is the table', async () => {
  const build = path.resolve(process.env.ORVANE_BUILD || new URL('../../build', import.meta.url).pathname);
  const served = path.join(build, 'ui', 'i18n.js');
  const source = await readFile(served, 'utf8');
  assert.match(source, /^[\x20-\x7e\n]*$/, 'ASCII only');
  const { I18N: copy } = await import(pathToFileURL(served).href);
  assert.deepEqual(Object.keys(copy), Object.keys(I18N));
  for (const key of Object.keys(I18N)) assert.deepEqual(Object.entries(copy[key]), Object.entries(I18N[key]), key);
});
