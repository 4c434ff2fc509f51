// The message catalogue: ten languages, English as the fallback for missing keys, "{{name}}"
// placeholders. The current language changes only through changeLanguage (or at start-up).
import i18next, { type TOptions } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { STORAGE_KEYS } from '@/lib/config';
import { whenNativeReady } from '@/native/native';
import { isLanguageCode, languageInfo, type LanguageCode } from './languages';
import en from './locales/en.json';

// English is the fallback and ships in the main script; every other table is a chunk of its
// own, loaded when its language is chosen, so start-up evaluates one table instead of ten.
const otherTables = import.meta.glob<{ default: object }>(['./locales/*.json', '!./locales/en.json']);

export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  resources: { en: { translation: en } },
  lng: 'en',
  fallbackLng: 'en',
  // Codes are used exactly as listed ("zh-cn"), without region variants.
  lowerCaseLng: true,
  load: 'currentOnly',
  initAsync: false,
  interpolation: { escapeValue: false },
  // A key that names a group instead of a text: the English text, else the key itself.
  returnedObjectHandler: (key: string, _value: string, options: TOptions) => {
    const english = i18n.getResource('en', 'translation', key);
    return typeof english === 'string' ? i18n.t(key, { ...options, lng: 'en' }) : key;
  },
});

export function t(key: string, params?: Record<string, unknown>): string {
  return i18n.t(key, params ?? {});
}

export function currentLanguage(): LanguageCode {
  return isLanguageCode(i18n.language) ? i18n.language : 'en';
}

export function currentLocale(): string {
  return languageInfo(currentLanguage()).locale;
}

async function loadTable(code: LanguageCode): Promise<void> {
  if (i18n.hasResourceBundle(code, 'translation')) return;
  const load = otherTables[`./locales/${code}.json`];
  if (!load) throw new Error(`no texts for ${code}`);
  i18n.addResourceBundle(code, 'translation', (await load()).default);
}

/** Switches the tables only (start-up); changeLanguage also persists and announces. A table
 * that cannot be loaded leaves the current language in place. */
export async function applyLanguage(code: LanguageCode): Promise<void> {
  try {
    await loadTable(code);
  } catch (error) {
    console.error(`[Brimvale] Could not load the ${code} texts:`, error);
    return;
  }
  await i18n.changeLanguage(code);
  if (typeof document !== 'undefined') document.documentElement.lang = code;
}

/** The language to start with: the core's when known, else the stored one, else English. */
export function startupLanguage(fromCore: unknown, stored: unknown): { code: LanguageCode; fromCore: boolean } {
  if (isLanguageCode(fromCore)) return { code: fromCore, fromCore: true };
  if (isLanguageCode(stored)) return { code: stored, fromCore: false };
  return { code: 'en', fromCore: false };
}

export interface LanguageChangeDeps {
  storage?: Pick<Storage, 'setItem'>;
  persist?: (code: LanguageCode) => Promise<unknown>;
  target?: Pick<EventTarget, 'dispatchEvent'>;
}

const persistInCore = async (code: LanguageCode) => (await whenNativeReady()).setAppLanguage(code);

/** Accepts only the ten codes; false for anything else. */
export function changeLanguage(code: string, deps: LanguageChangeDeps = {}): boolean {
  if (!isLanguageCode(code)) return false;
  // Announced once the texts are in, so listeners render the new language.
  const target = deps.target ?? window;
  void applyLanguage(code).then(() =>
    target.dispatchEvent(new CustomEvent('languageChanged', { detail: { locale: code } })),
  );
  try {
    (deps.storage ?? localStorage).setItem(STORAGE_KEYS.appLanguage, code);
  } catch (error) {
    console.error('Error saving language preference:', error);
  }
  (deps.persist ?? persistInCore)(code).catch((error: unknown) => {
    console.error('[Brimvale] Could not persist language:', error);
  });
  return true;
}
