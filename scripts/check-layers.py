#!/usr/bin/env python3
"""Fails when an include in src/ runs from a lower layer to a higher one or closes a cycle.

The core's layers, bottom up; a layer may include itself and every layer listed before it.
Layers on one line are siblings and may not include each other. Above the core come the shared
ui targets, then the screens (whose folders must not form a cycle), then the executables."""
import os, re, sys
from collections import defaultdict

CORE_LAYERS = [
    ['base'], ['print'], ['db'], ['users'], ['tables'], ['schedules'], ['engine'], ['punches'],
    ['processing'], ['reports'], ['exchange'], ['terminals', 'payroll', 'sync'], ['session'],
]
UI_SHARED = [['ui/widgets', 'ui/charts'], ['ui/common']]

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
if len(sys.argv) > 1:
    root = sys.argv[1]
root = os.path.normpath(root)

rank = {}
for i, row in enumerate(CORE_LAYERS):
    for name in row:
        rank['core/' + name] = (i, name)
top_core = len(CORE_LAYERS)
for i, row in enumerate(UI_SHARED):
    for name in row:
        rank[name] = (top_core + i, name)
SCREENS = top_core + len(UI_SHARED)  # every other ui folder
APPS = SCREENS + 1                    # src/app, src/tools

files = {}
for dirpath, _, names in os.walk(root):
    for n in names:
        if n.endswith(('.h', '.cpp')):
            p = os.path.relpath(os.path.join(dirpath, n), root)
            with open(os.path.join(dirpath, n), encoding='utf-8', errors='replace') as f:
                files[p] = f.read()

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

def resolve(src, header):
    for base in (os.path.dirname(src), 'core', ''):
        candidate = os.path.normpath(os.path.join(base, header))
        if candidate in files:
            return candidate
    return None

def unit(path):
    parts = path.split(os.sep)
    if parts[0] in ('core', 'ui') and len(parts) > 2:
        return parts[0] + '/' + parts[1]
    return parts[0]

def level(u):
    if u in rank:
        return rank[u][0]
    if u.startswith('ui/'):
        return SCREENS
    if u.startswith('core/'):
        return None  # a folder the table does not know
    return APPS

errors = []
graph = defaultdict(set)
for path, text in sorted(files.items()):
    src = unit(path)
    if level(src) is None:
        errors.append(f'{path}: folder {src} is not a layer (add it to the table in {os.path.basename(__file__)})')
        continue
    for header in include.findall(text):
        target = resolve(path, header)
        if target is None:
            continue
        dst = unit(target)
        if dst == src:
            continue
        graph[src].add(dst)
        ls, ld = level(src), level(dst)
        if ld is None:
            continue
        if ld > ls or (ld == ls and ls != SCREENS and ls != APPS):
            errors.append(f'{path}: includes "{header}" from {dst}, which is not below {src}')

# Folders on one level (the screens) must still not include each other in a cycle.
state = {}
def visit(node, stack):
    state[node] = 1
    stack.append(node)
    for nxt in sorted(graph[node]):
        if state.get(nxt) == 1:
            cycle = stack[stack.index(nxt):] + [nxt]
            errors.append('include cycle: ' + ' -> '.join(cycle))
        elif nxt not in state:
            visit(nxt, stack)
    stack.pop()
    state[node] = 2
for node in sorted(graph):
    if node not in state:
        visit(node, [])

for e in errors:
    print(e, file=sys.stderr)
if errors:
    print(f'check-layers: {len(errors)} problem(s)', file=sys.stderr)
    sys.exit(1)
print(f'check-layers: {len(files)} files, no upward include, no cycle')
