// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { avatarProblem, AVATAR_MAX_BYTES } from './avatarRules';
import { changelogDate, changelogEntries } from './changelog';

describe('changelog', () => {
  it('keeps the app entries with changes, newest five, as version, date and lines', () => {
    const records = [
      { id: 1, date: '2025-05-02T09:00:00', title: { rendered: 'v2.0.4' }, meta_box: { changelog_improvements: '<b>Faster</b> scans\r\n\n<p>Fixed &amp; tested</p>' } },
      { id: 2, title: { rendered: 'Website' }, meta_box: { changelog_type: 'web', changelog_improvements: 'New page' } },
      { id: 3, meta_box: { changelog_version: '2.0.3', changelog_date: '2025-04-01', changelog_improvements: '  ' } },
      ...Array.from({ length: 6 }, (_, i) => ({ id: 10 + i, meta_box: { changelog_improvements: `Change ${i}` } })),
    ];
    const entries = changelogEntries(records);
    expect(entries).toHaveLength(5);
    expect(entries[0]).toMatchObject({ version: 'v2.0.4', type: 'app', changes: ['Faster scans', 'Fixed & tested'], date: '2 May 2025' });
    expect(entries[1]).toMatchObject({ version: '10', date: '' });
  });

  it.each([
    ['2025-04-01', '1 April 2025'],
    ['someday', 'someday'],
  ])('date %s reads %s', (value, shown) => {
    expect(changelogDate(value)).toBe(shown);
  });
});

describe('avatar rules', () => {
  it.each([
    [{ type: 'image/png', size: 1000 }, false, null],
    [{ type: 'image/jpeg', size: AVATAR_MAX_BYTES }, false, null],
    [{ type: 'image/jpeg', size: AVATAR_MAX_BYTES + 1 }, false, 'size'],
    [{ type: 'image/webp', size: 1000 }, false, 'type'],
    [{ type: 'image/png', size: 1000 }, true, 'guest'],
  ])('%o guest=%s -> %s', (file, guest, problem) => {
    expect(avatarProblem(file, guest)).toBe(problem);
  });
});
