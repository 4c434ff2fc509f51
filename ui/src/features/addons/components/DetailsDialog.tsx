import * as Dialog from '@radix-ui/react-dialog';
import * as Tabs from '@radix-ui/react-tabs';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getAddon } from '@/lib/webService';
import { decodeEntities } from '../detection/titles';
import type { CatalogAddon } from '../model';
import { AddonImage } from './AddonImage';
import { ImageCarousel } from './ImageCarousel';
import { displayTitle } from './browseListing';
import { parseChangelog, developerIdsOf, ownerOf, screenshotsOf, CHANGELOG_STEP } from './details';
import { SafeHtml } from './SafeHtml';
import { useAuthor } from '../hooks/authors';

function Developer(props: { id: string }) {
  const { t } = useTranslation();
  const author = useAuthor(props.id);
  const name = author?.kind === 'known' ? author.name : author?.kind === 'failed' ? t('addonsPage.unknown') : t('addonsPage.loading');
  return <li className="developer">{name}</li>;
}

// An addon's record in full: description, images, changelog and developers.
export function DetailsDialog(props: {
  expansion: string;
  addon: CatalogAddon;
  installed: boolean;
  busy: boolean;
  onInstall: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [record, setRecord] = useState<CatalogAddon | null>(null);
  const [failed, setFailed] = useState(false);
  const [shown, setShown] = useState(CHANGELOG_STEP);
  const [viewer, setViewer] = useState(false);

  useEffect(() => {
    let live = true;
    getAddon<CatalogAddon>(props.expansion, props.addon.id)
      .then((found) => live && setRecord(found))
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
    };
  }, [props.expansion, props.addon.id]);

  const source = record ?? props.addon;
  const description = (source.content as { rendered?: string } | undefined)?.rendered ?? source.custom_fields?.description ?? '';
  const changelog = parseChangelog(source.custom_fields?.changelog ?? source.changelog);
  const images = screenshotsOf(source);
  const owner = ownerOf(source);
  const ownerAuthor = useAuthor(owner.kind === 'user' ? owner.id : null);
  const ownerName = owner.kind === 'text' ? owner.text : ownerAuthor?.kind === 'known' ? ownerAuthor.name : '';

  return (
    <Dialog.Root open onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog addon-details" data-testid="addon-details" onEscapeKeyDown={(event) => {
          // Escape closes the full-size viewer first, the dialog only after.
          if (!viewer) return;
          event.preventDefault();
          setViewer(false);
        }} onInteractOutside={(event) => viewer && event.preventDefault()}>
          <header className="dialog-header addon-details-header">
            <AddonImage record={source} className="addon-details-image" />
            <div>
              <Dialog.Title className="dialog-title" data-testid="details-title">{displayTitle(source)}</Dialog.Title>
              {ownerName && <p className="muted">{t('addonsPage.by')} {ownerName}</p>}
            </div>
            <button type="button" className="button" data-testid="details-install" disabled={props.busy} onClick={props.onInstall}>
              {props.installed ? t('addonsPage.menu.reinstall') : t('addonsPage.install')}
            </button>
          </header>
          <Dialog.Description className="sr-only">{displayTitle(source)}</Dialog.Description>
          {failed && !record && <p className="form-error" data-testid="details-failed">{t('addonsPage.details.failed')}</p>}
          <Tabs.Root defaultValue="description">
            <Tabs.List className="tabs">
              <Tabs.Trigger className="tab" value="description" data-testid="details-tab-description">{t('addonsPage.details.description')}</Tabs.Trigger>
              <Tabs.Trigger className="tab" value="images" data-testid="details-tab-images">{t('addonsPage.details.images')}</Tabs.Trigger>
              <Tabs.Trigger className="tab" value="changelog" data-testid="details-tab-changelog">{t('addonsPage.details.changelog')}</Tabs.Trigger>
              <Tabs.Trigger className="tab" value="developers" data-testid="details-tab-developers">{t('addonsPage.details.developers')}</Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content value="description" className="details-panel">
              <SafeHtml html={description || source.custom_fields?.summary} className="addon-html" testId="details-description" />
            </Tabs.Content>
            <Tabs.Content value="images" className="details-panel details-images">
              {images.length === 0 ? <p className="muted">{t('addonsPage.details.noImages')}</p> : <ImageCarousel images={images} viewer={viewer} onViewer={setViewer} />}
            </Tabs.Content>
            <Tabs.Content value="changelog" className="details-panel" data-testid="details-changelog">
              {changelog.length === 0 && <p className="muted">{t('addonsPage.details.noChangelog')}</p>}
              {changelog.slice(0, shown).map((entry, i) => (
                <section key={i} className="changelog-entry">
                  <h4>{entry.version ? decodeEntities(entry.version) : t('addonsPage.details.versionN', { n: i + 1 })} <span className="muted">{entry.date}</span></h4>
                  <SafeHtml html={entry.body} className="addon-html" />
                </section>
              ))}
              {changelog.length > shown && (
                <button type="button" className="button button-ghost" onClick={() => setShown((n) => n + CHANGELOG_STEP)}>{t('addonsPage.details.loadMore')}</button>
              )}
            </Tabs.Content>
            <Tabs.Content value="developers" className="details-panel">
              {developerIdsOf(source).length === 0 ? (
                <p className="muted">{t('addonsPage.details.noDevelopers')}</p>
              ) : (
                <ul>{developerIdsOf(source).map((id) => <Developer key={id} id={id} />)}</ul>
              )}
            </Tabs.Content>
          </Tabs.Root>
          <footer className="dialog-footer dialog-actions">
            <button type="button" className="button button-ghost" data-testid="details-close" onClick={props.onClose}>{t('common.close')}</button>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
