#!/usr/bin/python3
"""Tests of the project's pages: the link checker itself, the README's first
commands, and one anchor in docs/checks.md for every check and code the
rule-check stylesheets can print (SARIF help links point there)."""
import os
import re
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import docs_links  # noqa: E402


class LinkChecker(unittest.TestCase):
    def broken(self, pages):
        with tempfile.TemporaryDirectory() as root:
            for name, text in pages.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w', encoding='utf-8') as page:
                    page.write(text)
            docs_links.anchors_of.__defaults__[0].clear()
            return [(line, target, reason)
                    for line, target, reason in docs_links.broken_links(root, os.path.join(root, 'README.md'))]

    def test_links_that_resolve(self):
        cases = {
            'a page': '[x](docs/a.md)',
            'a heading': '[x](docs/a.md#the-rule-checks-and-limits)',
            'an explicit anchor, case kept': '[x](docs/a.md#G-SH-NM)',
            'a second heading of one name': '[x](docs/a.md#same-1)',
            'a heading of this page': '# Top\n[x](#top)',
            'a folder': '[x](docs)',
            'a web link': '[x](https://example.org/none#none)',
            'a link inside code': '`[x](nowhere.md)`',
            'a link in a fenced block': '```\n[x](nowhere.md)\n```',
        }
        target = '## The rule checks, and `limits`\n<a id="G-SH-NM"></a>\n## Same\n## Same\n'
        for name, readme in cases.items():
            with self.subTest(name):
                self.assertEqual(self.broken({'README.md': readme, 'docs/a.md': target}), [])

    def test_links_that_do_not_resolve(self):
        cases = {
            'a missing page': ('[x](docs/b.md)', 'no such file'),
            'a missing anchor': ('[x](docs/a.md#nothing)', 'no such anchor'),
            'an explicit anchor in another case': ('[x](docs/a.md#g-sh-nm)', 'no such anchor'),
            'a missing anchor of this page': ('[x](#nothing)', 'no such anchor'),
            'a page outside the checkout': ('[x](../outside.md)', 'leads outside the checkout'),
            'an image that is missing': ('![x](docs/none.png)', 'no such file'),
        }
        target = '<a id="G-SH-NM"></a>\n'
        for name, (readme, reason) in cases.items():
            with self.subTest(name):
                found = self.broken({'README.md': readme, 'docs/a.md': target})
                self.assertEqual([r for _, _, r in found], [reason])


class ProjectPages(unittest.TestCase):
    def test_every_link_of_the_project_resolves(self):
        self.assertEqual(docs_links.main(['docs_links.py', ROOT]), 0)

    def test_readme_begins_with_the_two_commands(self):
        with open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as page:
            commands = [line.split('#')[0].strip() for line in page.read().split('\n')
                        if line.startswith('    ./')]
        self.assertEqual(commands[:2], ['./scripts/run-sample.sh', './scripts/test.sh'])

    def test_checks_page_has_an_anchor_for_every_check_and_code(self):
        names = set()
        folder = os.path.join(ROOT, 'resources', 'QIFCheck')
        for name in os.listdir(folder):
            if name.endswith('.xsl'):
                with open(os.path.join(folder, name), encoding='utf-8') as sheet:
                    text = sheet.read()
                # findings are recorded as <o:f k="CHECK" c="CODE" ...>
                for match in re.finditer(r'<o:f\b[^>]*>', text):
                    for attribute in re.findall(r'\b[kc]="([^"{]+)"', match.group(0)):
                        names.add(attribute)
                # checks chosen at run time name themselves in quotes
                names.update(re.findall(r"'((?:[FQSD]\d+[a-g]?)|(?:[XGA]-[A-Z]{2,}(?:-[A-Z]{2,})?))'", text))
        self.assertIn('G-SH-NM', names)
        anchors = docs_links.anchors_of(os.path.join(ROOT, 'docs', 'checks.md'))
        self.assertEqual(sorted(names - anchors), [])


if __name__ == '__main__':
    unittest.main()
