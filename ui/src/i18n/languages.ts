// The ten interface languages, each with the flag shown beside it and the locale used for
// dates. Flags are bundled with the page (no image service).
import flagBg from 'flag-icons/flags/4x3/bg.svg';
import flagBr from 'flag-icons/flags/4x3/br.svg';
import flagCn from 'flag-icons/flags/4x3/cn.svg';
import flagDe from 'flag-icons/flags/4x3/de.svg';
import flagEs from 'flag-icons/flags/4x3/es.svg';
import flagFr from 'flag-icons/flags/4x3/fr.svg';
import flagGb from 'flag-icons/flags/4x3/gb.svg';
import flagPl from 'flag-icons/flags/4x3/pl.svg';
import flagRu from 'flag-icons/flags/4x3/ru.svg';
import flagTr from 'flag-icons/flags/4x3/tr.svg';

export const LANGUAGE_CODES = ['en', 'bg', 'es', 'pt', 'de', 'fr', 'ru', 'zh-cn', 'tr', 'pl'] as const;
export type LanguageCode = (typeof LANGUAGE_CODES)[number];

export interface LanguageInfo {
  code: LanguageCode;
  /** Flag code (country) of the language. */
  flag: string;
  flagUrl: string;
  /** Locale for dates and numbers. */
  locale: string;
  /** The language's name in itself, as the pickers show it (its table may not be loaded yet). */
  ownName: string;
}

export const LANGUAGES: readonly LanguageInfo[] = [
  { code: 'en', flag: 'gb', flagUrl: flagGb, locale: 'en-GB', ownName: 'English' },
  { code: 'bg', flag: 'bg', flagUrl: flagBg, locale: 'bg-BG', ownName: 'Български' },
  { code: 'es', flag: 'es', flagUrl: flagEs, locale: 'es-ES', ownName: 'Español' },
  { code: 'pt', flag: 'br', flagUrl: flagBr, locale: 'pt-BR', ownName: 'Português' },
  { code: 'de', flag: 'de', flagUrl: flagDe, locale: 'de-DE', ownName: 'Deutsch' },
  { code: 'fr', flag: 'fr', flagUrl: flagFr, locale: 'fr-FR', ownName: 'Français' },
  { code: 'ru', flag: 'ru', flagUrl: flagRu, locale: 'ru-RU', ownName: 'Русский' },
  { code: 'zh-cn', flag: 'cn', flagUrl: flagCn, locale: 'zh-CN', ownName: '简体中文' },
  { code: 'tr', flag: 'tr', flagUrl: flagTr, locale: 'tr-TR', ownName: 'Türkçe' },
  { code: 'pl', flag: 'pl', flagUrl: flagPl, locale: 'pl-PL', ownName: 'Polski' },
];

export function isLanguageCode(code: unknown): code is LanguageCode {
  return typeof code === 'string' && (LANGUAGE_CODES as readonly string[]).includes(code);
}

export function languageInfo(code: string): LanguageInfo {
  return LANGUAGES.find((language) => language.code === code) ?? (LANGUAGES[0] as LanguageInfo);
}
