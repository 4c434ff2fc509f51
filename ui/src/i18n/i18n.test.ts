import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyLanguage, changeLanguage, currentLanguage, i18n, startupLanguage, t } from './i18n';
import { LANGUAGE_CODES, LANGUAGES, type LanguageCode } from './languages';

// Every table, read the way the build bundles them.
const catalogues = Object.fromEntries(
  Object.entries(import.meta.glob<{ default: object }>('./locales/*.json', { eager: true })).map(([file, module]) => [
    file.replace(/^.*\/(.+)\.json$/, '$1'),
    module.default,
  ]),
) as Record<LanguageCode, object>;

function flatten(table: object, prefix = ''): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(table)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (value && typeof value === 'object') Object.assign(out, flatten(value as object, path));
    else out[path] = value;
  }
  return out;
}

afterEach(() => {
  void i18n.changeLanguage('en');
});

describe('catalogue', () => {
  const english = flatten(catalogues.en);

  it.each(LANGUAGE_CODES.filter((code) => code !== 'en'))('%s translates every English key', (code) => {
    const table = flatten(catalogues[code]);
    expect(Object.keys(table).sort()).toEqual(Object.keys(english).sort());
    for (const [key, text] of Object.entries(table)) {
      expect(typeof text, key).toBe('string');
      expect(text, `${code} ${key} is the English text`).not.toBe(english[key]);
      const placeholders = (s: unknown) => [...String(s).matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
      expect(placeholders(text), `${code} ${key} placeholders`).toEqual(placeholders(english[key]));
    }
  });

  it('labels every language and gives it a bundled flag', () => {
    for (const language of LANGUAGES) {
      expect(typeof english[`languages.${language.code}`]).toBe('string');
      // The pickers show this name without loading the language's table.
      expect(language.ownName).toBe(flatten(catalogues[language.code])[`languages.${language.code}`]);
      expect(language.flagUrl).toMatch(/\.svg/);
    }
  });
});

describe('t', () => {
  it('falls back to English, then to the key', async () => {
    await applyLanguage('de');
    i18n.addResource('en', 'translation', 'test.onlyEnglish', 'Only in English');
    i18n.addResource('en', 'translation', 'test.group.inner', 'Inner');
    i18n.addResource('de', 'translation', 'test.shadowed', { deep: 'x' } as unknown as string);
    i18n.addResource('en', 'translation', 'test.shadowed', 'English text');
    expect(t('topbar.back')).toBe('Zurück');
    expect(t('test.onlyEnglish')).toBe('Only in English');
    expect(t('test.nowhere.at.all')).toBe('test.nowhere.at.all');
    expect(t('test.shadowed')).toBe('English text');
    expect(t('test.group')).toBe('test.group');
  });

  it('fills known placeholders and leaves the others', () => {
    i18n.addResource('en', 'translation', 'test.selected', '{{count}} selected');
    expect(t('test.selected', { count: 3 })).toBe('3 selected');
    expect(t('test.selected')).toBe('{{count}} selected');
    expect(t('modals.downloads.minutesRemaining', { minutes: 2 })).toBe('2m {{seconds}}s remaining');
  });
});

describe('languages', () => {
  it('starts with the core language, else the stored one, else English', () => {
    expect(startupLanguage('de', 'fr')).toEqual({ code: 'de', fromCore: true });
    expect(startupLanguage(null, 'fr')).toEqual({ code: 'fr', fromCore: false });
    expect(startupLanguage('xx', 'yy')).toEqual({ code: 'en', fromCore: false });
  });

  it('changes, stores, persists and announces only known codes', async () => {
    const stored: [string, string][] = [];
    const persisted: string[] = [];
    const announced: unknown[] = [];
    const target = new EventTarget();
    target.addEventListener('languageChanged', (event) => announced.push((event as CustomEvent).detail));
    const deps = {
      storage: { setItem: (key: string, value: string) => stored.push([key, value]) },
      persist: async (code: string) => persisted.push(code),
      target,
    };
    expect(changeLanguage('zh-cn', deps)).toBe(true);
    expect(changeLanguage('klingon', deps)).toBe(false);
    // The Chinese table loads first; the change is announced once it is in.
    await vi.waitFor(() => expect(announced).toEqual([{ locale: 'zh-cn' }]));
    expect(currentLanguage()).toBe('zh-cn');
    expect(t('topbar.refresh')).toBe('刷新');
    expect(stored).toEqual([['appLanguage', 'zh-cn']]);
    expect(persisted).toEqual(['zh-cn']);
    expect(announced).toEqual([{ locale: 'zh-cn' }]);
  });

  it('logs storage and persistence failures but still switches', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    changeLanguage('pl', {
      storage: {
        setItem: () => {
          throw new Error('quota');
        },
      },
      persist: () => Promise.reject(new Error('core down')),
      target: new EventTarget(),
    });
    await vi.waitFor(() => expect(currentLanguage()).toBe('pl'));
    expect(log).toHaveBeenCalledWith('Error saving language preference:', expect.any(Error));
    expect(log).toHaveBeenCalledWith('[Brimvale] Could not persist language:', expect.any(Error));
  });
});
