// The message catalogue: ten languages, English as the fallback for missing keys, "{{name}}"
// placeholders. The current language changes only through changeLanguage (or at start-up).
import i18next, { type TOptions } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { STORAGE_KEYS } from '@/lib/config';
import { whenNativeReady } from '@/native/native';
import { isLanguageCode, languageInfo, type LanguageCode } from './languages';
import bg from './locales/bg.json';
import de from './locales/de.json';
import en from './locales/en.json';
import es from './locales/es.json';
import fr from './locales/fr.json';
import pl from './locales/pl.json';
import pt from './locales/pt.json';
import ru from './locales/ru.json';
import tr from './locales/tr.json';
import zhCn from './locales/zh-cn.json';

export const catalogues: Record<LanguageCode, object> = {
  en,
  bg,
  es,
  pt,
  de,
  fr,
  ru,
  'zh-cn': zhCn,
  tr,
  pl,
};

export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  resources: Object.fromEntries(Object.entries(catalogues).map(([code, table]) => [code, { translation: table }])),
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

/** Switches the tables only (start-up); changeLanguage also persists and announces. */
export function applyLanguage(code: LanguageCode): void {
  void i18n.changeLanguage(code);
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
  applyLanguage(code);
  try {
    (deps.storage ?? localStorage).setItem(STORAGE_KEYS.appLanguage, code);
  } catch (error) {
    console.error('Error saving language preference:', error);
  }
  (deps.persist ?? persistInCore)(code).catch((error: unknown) => {
    console.error('[Brimvale] Could not persist language:', error);
  });
  (deps.target ?? window).dispatchEvent(new CustomEvent('languageChanged', { detail: { locale: code } }));
  return true;
}
