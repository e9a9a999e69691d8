// Opening the settings dialog from a test. The opening asks the backend
// several things and chooses its section last, so a test waits for that
// before it clicks a tab, or the opening would switch the section back.
import { until } from './relay.mjs';

export const activeSection = (page) =>
  page.evaluate(() => document.querySelector('#settings-nav .is-active')?.dataset.section);

/** Clicks the gear and waits for the end of the opening: `section` shown, or any but General. */
export async function openSettings(page, section) {
  await page.click('#open-settings-btn');
  await until(async () => {
    if (!(await page.locator('#settings-modal').isVisible())) return false;
    const active = await activeSection(page);
    return section
      ? active === section && page.locator(`.settings-section[data-section="${section}"]`).isVisible()
      : active !== 'general';
  }, 'the settings to open');
}

export async function openGeneral(page) {
  await openSettings(page);
  await page.click('#settings-nav [data-section="general"]');
}
