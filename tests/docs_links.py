#!/usr/bin/python3
"""Checks that every relative link in the project's Markdown pages resolves.

A link to a file must name an existing file or folder of the checkout; a
link with an anchor (`page.md#name`, `#name`) must name a heading of that
page (GitHub's form: lower case, punctuation dropped, blanks as hyphens) or
an explicit `<a id="name">`. Links that leave the checkout (http:, mailto:)
are not followed: the pages are read offline.

Usage: docs_links.py ROOT [PAGE...]; without pages, README.md,
CONTRIBUTING.md, CHANGELOG.md and docs/*.md under ROOT.
"""
import os
import re
import sys

LINK = re.compile(r'!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+"[^"]*")?\)')
EXPLICIT_ANCHOR = re.compile(r'<a\s+(?:id|name)="([^"]+)"')
HEADING = re.compile(r'^(#{1,6})\s+(.*?)\s*#*\s*$')
FENCE = re.compile(r'^\s*(```|~~~)')


def prose_lines(text):
    """The page's lines outside fenced code blocks, with their numbers."""
    in_fence = False
    for number, line in enumerate(text.split('\n'), 1):
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        if not in_fence and not line.startswith('    '):
            yield number, line


def github_slug(heading):
    text = re.sub(r'<[^>]+>', '', heading)
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', text)
    text = text.replace('`', '').strip().lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors_of(path, cache={}):
    if path not in cache:
        found = set()
        counts = {}
        with open(path, encoding='utf-8') as page:
            text = page.read()
        for _, line in prose_lines(text):
            found.update(EXPLICIT_ANCHOR.findall(line))
            match = HEADING.match(line)
            if match:
                slug = github_slug(match.group(2))
                n = counts.get(slug, 0)
                counts[slug] = n + 1
                found.add(slug if n == 0 else '%s-%d' % (slug, n))
        cache[path] = found
    return cache[path]


def broken_links(root, page):
    """Yields (line number, link, reason) for each link of page that does not resolve."""
    with open(page, encoding='utf-8') as handle:
        text = handle.read()
    for number, line in prose_lines(text):
        # inline code is no link
        line = re.sub(r'`[^`]*`', '', line)
        for target in LINK.findall(line):
            if re.match(r'^[a-z][a-z0-9+.-]*:', target):
                continue
            path, _, anchor = target.partition('#')
            resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.abspath(resolved).startswith(os.path.abspath(root)):
                yield number, target, 'leads outside the checkout'
                continue
            if not os.path.exists(resolved):
                yield number, target, 'no such file'
                continue
            if anchor:
                if not resolved.endswith('.md'):
                    yield number, target, 'an anchor in a page that is not Markdown'
                elif anchor not in anchors_of(resolved):
                    yield number, target, 'no such anchor'


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1]
    pages = argv[2:]
    if not pages:
        pages = [os.path.join(root, name) for name in ('README.md', 'CONTRIBUTING.md', 'CHANGELOG.md')]
        docs = os.path.join(root, 'docs')
        pages += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith('.md'))
    failures = 0
    for page in pages:
        if not os.path.exists(page):
            print('%s: missing page' % page)
            failures += 1
            continue
        for number, target, reason in broken_links(root, page):
            print('%s:%d: %s: %s' % (os.path.relpath(page, root), number, target, reason))
            failures += 1
    print('%d pages, %d broken links' % (len(pages), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
