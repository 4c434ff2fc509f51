// Keeps the folders of src/ layered: the frame (app/) wires features together, features
// stand on the shared folders and never on each other, and the bridge to the core (native/)
// stands on nothing of the page. Both '@/…' and relative imports are checked, dynamic
// import() and re-exports included.
import path from 'node:path';

const SHARED = ['native', 'lib', 'components', 'i18n'];

/** What each folder may import besides itself; `null` means anything. */
const MAY_IMPORT = {
  app: null,
  features: SHARED,
  lib: SHARED,
  components: SHARED,
  i18n: SHARED,
  native: [],
};

/** The folder a src-relative path belongs to: a feature is its own folder, a file at the root is "root". */
function folderOf(relative) {
  const segments = relative.split('/');
  if (segments.length === 1) return { layer: 'root', name: 'root' };
  if (segments[0] === 'features' && segments.length > 1) return { layer: 'features', name: `features/${segments[1]}` };
  return { layer: segments[0], name: segments[0] };
}

function toPosix(p) {
  return p.split(path.sep).join('/');
}

/** @type {import('eslint').Rule.RuleModule} */
export const importBoundaries = {
  meta: {
    type: 'problem',
    docs: { description: 'Keeps imports between the folders of src/ within their layers.' },
    schema: [{ type: 'object', properties: { src: { type: 'string' } }, required: ['src'], additionalProperties: false }],
    messages: {
      forbidden: '{{from}}/ may not import from {{to}}/; it may import {{allowed}}.',
      relative: "Import {{to}}/ through '@/{{target}}': imports between folders use the alias.",
      unknownFolder: 'src/{{folder}}/ is not in the import boundary table (eslint/importBoundaries.js); add it there.',
    },
  },
  create(context) {
    const src = path.resolve(context.options[0].src);
    const file = toPosix(path.relative(src, context.filename));
    if (file.startsWith('../') || path.isAbsolute(file)) return {};
    const from = folderOf(file);
    const allowed = from.layer === 'root' ? null : MAY_IMPORT[from.layer];
    if (allowed === undefined) {
      return {
        Program(node) {
          context.report({ node, messageId: 'unknownFolder', data: { folder: from.layer } });
        },
      };
    }

    function check(node, source) {
      if (typeof source !== 'string') return;
      let target;
      if (source.startsWith('@/')) {
        target = source.slice(2);
      } else if (source.startsWith('./') || source.startsWith('../')) {
        target = toPosix(path.relative(src, path.resolve(path.dirname(context.filename), source)));
        if (target.startsWith('../')) return;
      } else {
        return;
      }
      const to = folderOf(target);
      if (to.name === from.name) return;
      if (!source.startsWith('@/')) {
        context.report({ node, messageId: 'relative', data: { to: to.name, target } });
      }
      if (allowed === null || allowed.includes(to.layer)) return;
      const may = allowed.map((name) => `${name}/`);
      if (from.layer === 'features') may.push('its own folder');
      const list = may.length ? may.join(', ') : 'nothing outside itself';
      context.report({ node, messageId: 'forbidden', data: { from: from.name, to: to.name, allowed: list } });
    }

    const fromSource = (node) => node.source && check(node.source, node.source.value);
    return {
      ImportDeclaration: fromSource,
      ExportAllDeclaration: fromSource,
      ExportNamedDeclaration: fromSource,
      ImportExpression(node) {
        const { source } = node;
        if (source.type === 'Literal') check(source, source.value);
        else if (source.type === 'TemplateLiteral' && source.expressions.length === 0) {
          check(source, source.quasis[0].value.cooked);
        }
      },
      TSImportType(node) {
        const literal = node.argument?.literal ?? node.argument;
        if (literal?.type === 'Literal') check(literal, literal.value);
      },
    };
  },
};

export default { rules: { 'import-boundaries': importBoundaries } };
