// A password's strength from its length and the kinds of characters it uses:
// 0 weak, 1 fair, 2 good, 3 strong.
export function passwordStrength(pw) {
  let pool = 0;
  if (/[a-z]/.test(pw)) pool += 26;
  if (/[A-Z]/.test(pw)) pool += 26;
  if (/[0-9]/.test(pw)) pool += 10;
  if (/[^a-zA-Z0-9]/.test(pw)) pool += 32;
  const bits = pw.length * (pool > 1 ? Math.log2(pool) : 0);
  if (pw.length < 8 || bits < 40) return 0;
  if (bits < 70) return 1;
  if (bits < 100) return 2;
  return 3;
}
