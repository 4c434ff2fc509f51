import { useState } from 'react';
import { languageInfo } from '@/i18n/languages';

/** A language's flag, 20 pixels wide; hidden when the image cannot be shown. */
export function Flag({ code }: { code: string }) {
  const [broken, setBroken] = useState(false);
  if (broken) return null;
  return <img className="flag" src={languageInfo(code).flagUrl} width={20} alt="" onError={() => setBroken(true)} />;
}
