import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { showToastMessage } from '@/components/toasts/toastStore';
import { useDragReorder } from '@/components/useDragReorder';
import {
  GROUP_COLORS,
  GROUP_NAME_MAX,
  deleteGroup,
  groupNameProblem,
  groupsOfAddon,
  newGroupId,
  reorderGroups,
  saveGroup,
  setAddonGroups,
  type AddonGroup,
  type GroupsFile,
} from './groupsFile';
import './groups.css';
import { DialogFrame } from '../DialogFrame';

/** One page's folders and the way to change them (the page saves the file). */
export interface GroupsProps {
  groups: GroupsFile;
  updateGroups: (change: (file: GroupsFile) => GroupsFile) => void;
}

function GroupLabel(props: { group: AddonGroup }) {
  return (
    <>
      <span className="color-dot" style={{ background: props.group.color }} />
      <span className="group-name">{props.group.name}</span>
      <span className="muted small">{props.group.addonIds.length}</span>
    </>
  );
}

function GroupEditor(props: GroupsProps & { group?: AddonGroup; onDone: () => void }) {
  const { t } = useTranslation();
  const { groups } = props;
  const [name, setName] = useState(props.group?.name ?? '');
  const [color, setColor] = useState<string>(props.group?.color ?? GROUP_COLORS[0]);
  const [error, setError] = useState('');
  const save = () => {
    const problem = groupNameProblem(name, groups.folders, props.group?.id);
    if (problem) {
      setError(t(problem === 'required' ? 'addonsPage.groups.nameRequired' : 'addonsPage.groups.nameTaken'));
      return;
    }
    const group: AddonGroup = props.group ? { ...props.group, name, color } : { id: newGroupId(Date.now()), name, color, addonIds: [] };
    props.updateGroups((file) => saveGroup(file, group));
    if (!props.group) showToastMessage(t('addonsPage.groups.created'), 'success');
    props.onDone();
  };
  return (
    <div className="group-editor" data-testid="group-editor">
      <label className="field">
        <span>{t('addonsPage.groups.name')}</span>
        <input className="input" data-testid="group-name" maxLength={GROUP_NAME_MAX} value={name} onChange={(e) => setName(e.target.value.slice(0, GROUP_NAME_MAX))} />
        <small className="muted">{t('addonsPage.groups.counter', { current: name.length, max: GROUP_NAME_MAX })}</small>
      </label>
      <div className="field">
        <span>{t('addonsPage.groups.color')}</span>
        <div className="color-row">
          {GROUP_COLORS.map((c) => (
            <button type="button" key={c} className={`color-dot${c === color ? ' active' : ''}`} style={{ background: c }} aria-label={c} onClick={() => setColor(c)} />
          ))}
        </div>
      </div>
      {error && <p className="form-error" data-testid="group-error">{error}</p>}
      <div className="dialog-actions">
        <button type="button" className="button button-ghost" onClick={props.onDone}>{t('common.cancel')}</button>
        <button type="button" className="button" data-testid="group-save" onClick={save}>{t('addonsPage.groups.save')}</button>
      </div>
    </div>
  );
}

export function GroupsDialog(props: GroupsProps & { onClose: () => void }) {
  const { t } = useTranslation();
  const { groups } = props;
  const [editing, setEditing] = useState<AddonGroup | 'new' | null>(null);
  // Drag to reorder: starts after 6 pixels, the others slide aside (220 ms).
  const { drag, itemProps, consumeDragClick } = useDragReorder(groups.folders.length, (from, to) => {
    props.updateGroups((file) => reorderGroups(file, from, to));
  });
  const floating = drag ? groups.folders[drag.from] : undefined;
  return (
    <DialogFrame title={t('addonsPage.groups.manageTitle')} testId="groups-dialog" onClose={props.onClose}>
      <Dialog.Description className="sr-only">{t('addonsPage.groups.manageTitle')}</Dialog.Description>
      {groups.folders.length === 0 && !editing && <p className="muted">{t('addonsPage.groups.none')}</p>}
      <ul className="group-list">
        {groups.folders.map((g, index) => (
          <li key={g.id} className="group-item" data-testid="group-item" {...itemProps(index)}>
            <i className="bi bi-grip-vertical muted" aria-hidden="true" />
            <GroupLabel group={g} />
            <button type="button" className="icon-button" aria-label={t('addonsPage.groups.edit')} onClick={() => !consumeDragClick() && setEditing(g)}><i className="bi bi-pencil" aria-hidden="true" /></button>
            <button type="button" className="icon-button" aria-label={t('addonsPage.groups.delete')} onClick={() => {
              if (consumeDragClick()) return;
              props.updateGroups((file) => deleteGroup(file, g.id));
              showToastMessage(t('addonsPage.groups.deleted'), 'success');
            }}><i className="bi bi-trash" aria-hidden="true" /></button>
          </li>
        ))}
      </ul>
      {drag && floating && createPortal(
        <div className="group-item group-floating" style={{ top: drag.top, left: drag.left, width: drag.width, height: drag.height }} aria-hidden="true">
          <i className="bi bi-grip-vertical muted" aria-hidden="true" />
          <GroupLabel group={floating} />
        </div>,
        document.body,
      )}
      {editing && <GroupEditor groups={groups} updateGroups={props.updateGroups} group={editing === 'new' ? undefined : editing} onDone={() => setEditing(null)} />}
      <footer className="dialog-footer dialog-actions">
        <button type="button" className="button button-ghost" onClick={props.onClose}>{t('common.close')}</button>
        {!editing && <button type="button" className="button" data-testid="group-new" onClick={() => setEditing('new')}><i className="bi bi-plus" aria-hidden="true" /> {t('addonsPage.groups.new')}</button>}
      </footer>
    </DialogFrame>
  );
}

export function AddToGroupDialog(props: GroupsProps & { keys: string[]; name: string; onClose: () => void }) {
  const { t } = useTranslation();
  const { groups } = props;
  // The folders every chosen addon is already in start checked.
  const [chosen, setChosen] = useState<Set<string>>(() => {
    const lists = props.keys.map((key) => groups.addons[key]?.folderIds ?? []);
    return new Set((lists[0] ?? []).filter((id) => lists.every((list) => list.includes(id))));
  });
  const move = () => {
    props.updateGroups((file) => setAddonGroups(file, props.keys, [...chosen]));
    const many = props.keys.length > 1;
    showToastMessage(
      t(chosen.size === 0 ? (many ? 'addonsPage.groups.removedMany' : 'addonsPage.groups.removedAll') : many ? 'addonsPage.groups.addedMany' : 'addonsPage.groups.addedOne'),
      'success',
    );
    props.onClose();
  };
  return (
    <DialogFrame title={t('addonsPage.groups.addTo')} testId="add-to-group" onClose={props.onClose}>
      <Dialog.Description className="dialog-text">
        {t('addonsPage.groups.pick', { name: props.keys.length > 1 ? t('addonsPage.groups.selectedAddons', { count: props.keys.length }) : props.name })}
      </Dialog.Description>
      {groups.folders.length === 0 && <p className="muted">{t('addonsPage.groups.none')}</p>}
      <ul className="check-list">
        {groups.folders.map((g) => (
          <li key={g.id}>
            <label className="check">
              <input type="checkbox" data-testid="group-choice" checked={chosen.has(g.id)} onChange={() => setChosen((now) => {
                const next = new Set(now);
                if (next.has(g.id)) next.delete(g.id);
                else next.add(g.id);
                return next;
              })} />
              <span className="color-dot" style={{ background: g.color }} /> {g.name}
            </label>
          </li>
        ))}
      </ul>
      <footer className="dialog-footer dialog-actions">
        <button type="button" className="button button-ghost" onClick={props.onClose}>{t('common.cancel')}</button>
        <button type="button" className="button" data-testid="group-move" onClick={move}>{t('addonsPage.groups.move')}</button>
      </footer>
    </DialogFrame>
  );
}

/** The folders of one addon, as coloured chips on its row. */
export function GroupChips(props: { groups: GroupsFile; addonKey: string }) {
  return (
    <div className="group-chips" data-testid="group-chips">
      {groupsOfAddon(props.groups, props.addonKey).map((g) => <span key={g.id} className="group-chip" data-testid="group-chip" style={{ borderColor: g.color, color: g.color }}>{g.name}</span>)}
    </div>
  );
}
