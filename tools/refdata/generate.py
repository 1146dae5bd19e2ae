#!/usr/bin/env python3
"""Builds Kelvoran's reference data from public data packaged by Debian 12.

Run by hand when the packaged data changes (see README.md in this folder):

    tools/refdata/generate.py [--states CALLS_STATES_FILE] [--map]

Inputs (generator-only packages; the program never needs them):
  hamradio-files     /usr/share/hamradio-files/cty.dat, cty.csv      (MIT)
  trustedqsl         /usr/share/TrustedQSL/config.xml                (cross-check of entity numbers only)
  cqrlog-data        /usr/share/cqrlog/ctyfiles/{lotw1.txt,eqsl.txt,us_states.tab,Exceptions.tab}  (GPL-2+)
  iso-codes          /usr/share/iso-codes/json/iso_3166-2.json       (LGPL-2.1+)
  gmt, gmt-gshhg-low coastlines for the map picture (LGPL-3+); ghostscript and imagemagick to
                     rasterise it and draw the field lines
  names-fr.tsv       French entity names, written by hand for Kelvoran (data/resources/, the
                     program reads it too when it updates its reference data)

Outputs (committed):
  data/resources/prefixes, contrees, StatesUS, dept-FR, DXCC.csv, SOURCES.txt
  tools/refdata/callsigns.txt   text source of sqlite/data.sqlite (built by tools/refdata/CMakeLists.txt)
  tests/refdata/refdata-samples.tsv  one resolving call per entity, checked by the tests
  data/map/world.jpg            with --map

Same inputs give the same outputs byte for byte: every list is sorted and no date of the run is written.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, '..', '..'))

CTY_DAT = '/usr/share/hamradio-files/cty.dat'
CTY_CSV = '/usr/share/hamradio-files/cty.csv'
TQSL_XML = '/usr/share/TrustedQSL/config.xml'
CQRLOG = '/usr/share/cqrlog/ctyfiles/'
ISO_3166_2 = '/usr/share/iso-codes/json/iso_3166-2.json'

# WAE areas of cty.csv (rows starting with "*"): kept as regions of their parent entity.
WAE_REGIONS = {
    '*4U1V': ('4U1V', 'Vienna Intl Ctr'),
    '*GM/s': ('SHI', 'Shetland Islands'),
    '*IG9': ('IG9', 'African Italy'),
    '*IT9': ('IT9', 'Sicily'),
    '*JW/b': ('BEA', 'Bear Island'),
    '*TA1': ('TA1', 'European Turkey'),
}

# Entities whose area prefixes are completed (the samples try them too).
CANADA = 1
AUSTRALIA = 150
EU_RUSSIA = 54
AS_RUSSIA = 15


def die(msg):
    sys.exit('generate.py: ' + msg)


def package_version(pkg):
    try:
        out = subprocess.run(['dpkg-query', '-W', '-f=${Version}', pkg], capture_output=True, text=True)
        return out.stdout.strip() or 'not installed'
    except OSError:
        return 'unknown'


ALIAS_RE = re.compile(r'^(=?)([A-Z0-9/]+)(?:\((\d+)\))?(?:\[(\d+)\])?$')


def parse_alias(text):
    m = ALIAS_RE.match(text)
    if not m:
        die('unexpected alias ' + text)
    return (m.group(2), m.group(1) == '=', m.group(3), m.group(4))


def read_cty_dat():
    """Entities of cty.dat keyed by main prefix: header values and aliases."""
    ents = {}
    text = open(CTY_DAT, encoding='ascii').read()
    for block in text.split(';'):
        block = block.strip()
        if not block:
            continue
        lines = block.split('\n')
        head = lines[0].split(':')
        if len(head) < 9:
            die('bad cty.dat header ' + lines[0])
        main = head[7].strip()
        aliases = [a.strip() for a in ' '.join(lines[1:]).replace(',', ' ').split()]
        ents[main] = {
            'name': head[0].strip(), 'cq': str(int(head[1])), 'itu': str(int(head[2])),
            'cont': head[3].strip(), 'aliases': [parse_alias(a) for a in aliases if a],
        }
    return ents


def read_cty_csv():
    rows = []
    for line in open(CTY_CSV, encoding='ascii'):
        line = line.rstrip('\r\n')
        if not line:
            continue
        f = line.split(',', 9)
        rows.append({
            'prefix': f[0], 'name': f[1], 'adif': str(int(f[2])), 'cont': f[3],
            'cq': str(int(f[4])), 'itu': str(int(f[5])),
            'aliases': [parse_alias(a) for a in f[9].rstrip(';').split()],
        })
    return rows


def read_tqsl():
    root = ET.parse(TQSL_XML).getroot()
    current = {}
    for e in root.iter('entity'):
        if e.get('deleted') == '0' and e.get('arrlId') != '0':
            current[e.get('arrlId')] = e.text
    return current


def read_names_fr():
    names = {}
    for line in open(os.path.join(REPO, 'data/resources/names-fr.tsv'), encoding='utf-8'):
        if line.startswith('#') or not line.strip():
            continue
        adif, name = line.rstrip('\n').split('\t')
        names[adif] = name
    return names


def build_entities():
    dat = read_cty_dat()
    csv_rows = read_cty_csv()
    tqsl = read_tqsl()
    names_fr = read_names_fr()

    by_adif_name = {r['adif']: r for r in csv_rows if not r['prefix'].startswith('*')}
    entities = []   # one per cty row (WAE areas included), with merged aliases
    for r in csv_rows:
        d = dat.get(r['prefix'])
        if d is None:
            die('cty.dat has no entity with main prefix ' + r['prefix'])
        seen = {}
        for src in (d['aliases'], r['aliases']):
            for text, exact, cq, itu in src:
                if exact and re.fullmatch(r'VER\d{8}', text):
                    continue   # the files' own version marker, not a call
                seen.setdefault((text, exact), (cq, itu))
        parent = by_adif_name[r['adif']]
        wae = WAE_REGIONS.get(r['prefix'])
        if r['prefix'].startswith('*') and wae is None:
            die('unknown WAE area ' + r['prefix'])
        if r['adif'] not in names_fr:
            die('no French name for entity %s %s' % (r['adif'], r['name']))
        if r['adif'] not in tqsl:
            die('entity %s %s is not a current DXCC entity' % (r['adif'], r['name']))
        entities.append({
            'adif': r['adif'], 'en': parent['name'], 'fr': names_fr[r['adif']],
            'prefix': parent['prefix'], 'cq': d['cq'], 'itu': d['itu'], 'cont': d['cont'],
            'wae': wae, 'aliases': seen,
        })
    current = {e['adif'] for e in entities}
    missing = set(tqsl) - current
    if missing:
        die('current DXCC entities missing from cty.csv: ' + ', '.join(sorted(missing, key=int)))
    if len(current) != 340:
        print('note: %d current entities' % len(current), file=sys.stderr)
    return entities, names_fr


def synthesize(entities):
    """Area prefixes the cty files leave to their parent, needed for regions and area suffixes."""
    all_prefixes = {t for e in entities for (t, exact) in e['aliases'] if not exact}
    by_adif = {e['adif']: e for e in entities if not e['wae']}

    def add(e, text):
        if text not in all_prefixes:
            e['aliases'][(text, False)] = (None, None)
            all_prefixes.add(text)

    ca = by_adif[str(CANADA)]
    bases = sorted(t for (t, exact) in ca['aliases'] if not exact and re.fullmatch(r'[A-Z]{2}', t))
    for b in bases:
        for digit in '123456789':
            add(ca, b + digit)
    au = by_adif[str(AUSTRALIA)]
    for b in sorted(t for (t, exact) in au['aliases'] if not exact and re.fullmatch(r'[A-Z]{2}', t)):
        for digit in '12345678':
            add(au, b + digit)
    # European Russia: the areas 1, 3 to 7 of every series the Asiatic areas use, so that a
    # call signing /3 from Asia resolves to Europe.
    eu, asia = by_adif[str(EU_RUSSIA)], by_adif[str(AS_RUSSIA)]
    series = sorted({t[:-1] for (t, exact) in asia['aliases'] if not exact and re.fullmatch(r'[A-Z]{1,2}9', t)})
    for s in series:
        add(eu, s)
        for digit in '134567':
            add(eu, s + digit)


def refdata_tool():
    """The program's own builder (tools/refdata/refdata_build.cpp on refdata/RefDataBuild): the
    tables and the callsign list come from the same code as the program's "Update reference data"."""
    tool = os.environ.get('KELVORAN_REFDATA', os.path.join(REPO, 'build', 'tools', 'refdata', 'kelvoran_refdata'))
    if not os.access(tool, os.X_OK):
        die('build the tool first (cmake --build build --target kelvoran_refdata) or set KELVORAN_REFDATA')
    return tool


def run_tool(*args):
    out = subprocess.run([refdata_tool()] + list(args), capture_output=True, text=True)
    sys.stderr.write(out.stderr)
    if out.returncode != 0:
        die('kelvoran_refdata failed')
    print(out.stdout.strip())


def build_tables():
    """Pattern lines and record lines, in the order that makes the last matching line win."""
    prefixes = os.path.join(REPO, 'data/resources/prefixes')
    contrees = os.path.join(REPO, 'data/resources/contrees')
    run_tool('tables', CTY_CSV, CTY_DAT, os.path.join(REPO, 'data/resources/names-fr.tsv'), prefixes, contrees)
    pats = open(prefixes, encoding='utf-8').read().split('\n')[:-1]
    recs = open(contrees, encoding='utf-8').read().split('\n')[:-1]
    return list(zip(pats, recs))


class Resolver:
    """The program's rule, done literally: every pattern in order, the last match wins."""

    def __init__(self, lines):
        self.compiled = [(re.compile(p), r) for p, r in lines]

    def lookup(self, call):
        result = ''
        for rx, rec in self.compiled:
            if rx.search(call):
                result = rec
        return result


def split_record(line):
    fields, i, n = [], 0, len(line)
    while True:
        while i < n and line[i] <= ' ':
            i += 1
        if i >= n:
            return fields
        if line[i] == '|':
            i += 1
            s = []
            while i < n:
                if line[i] == '|':
                    if i + 1 < n and line[i + 1] == '|':
                        s.append('|')
                        i += 2
                        continue
                    i += 1
                    break
                s.append(line[i])
                i += 1
            fields.append(''.join(s))
        else:
            j = i
            while j < n and line[j] > ' ':
                j += 1
            fields.append(line[i:j])
            i = j


def samples(entities, resolver):
    """One call per entity that resolves to it: made from a prefix, else an exact call."""
    out = []
    done = set()
    for e in sorted(entities, key=lambda e: (int(e['adif']), e['prefix'])):
        if e['adif'] in done or e['wae']:
            continue
        tries = []
        for (text, exact) in sorted(e['aliases'], key=lambda k: (k[1], len(k[0]), k[0])):
            if exact:
                tries.append(text)
            else:
                tries.append(text + ('ABC' if text[-1].isdigit() else '1ABC'))
                tries.append(text + ('XYZ' if text[-1].isdigit() else '2XYZ'))
        for call in tries:
            rec = resolver.lookup(call)
            if rec and split_record(rec)[2] == e['adif']:
                out.append('%s\t%s' % (call, e['adif']))
                done.add(e['adif'])
                break
        else:
            die('no call resolves to entity %s %s' % (e['adif'], e['en']))
    return out


def write(path, lines, encoding='utf-8'):
    full = os.path.join(REPO, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', encoding=encoding, newline='\n') as f:
        for line in lines:
            f.write(line + '\n')
    print('wrote %s (%d lines)' % (path, len(lines)))


def states_us():
    tqsl_pairs = {}
    root = ET.parse(TQSL_XML).getroot()
    for field in root.iter('field'):
        if field.get('Id') == 'US_STATE':
            for en in field.iter('enum'):
                tqsl_pairs[en.get('value')] = en.get('zonemap', '')
    out = []
    for line in open(CQRLOG + 'us_states.tab', encoding='utf-8'):
        f = line.rstrip('\r\n').split('|')
        if len(f) < 10 or f[9] not in ('291', '6', '110'):
            continue
        code, name, itu, cq = f[2], f[1].replace('USA, ', ''), str(int(f[5])), str(int(f[6]))
        pair = '%02d:%02d' % (int(itu), int(cq))
        if code in tqsl_pairs and tqsl_pairs[code] and pair not in tqsl_pairs[code].split(','):
            print('note: zones of %s differ from the LoTW configuration' % code, file=sys.stderr)
        shown = '"%s"' % name if ' ' in name else name
        out.append('%s=%s|%s|%s|%s' % (code, code, shown, itu, cq))
    out.sort()
    if len(out) != 51:
        die('expected 50 states and DC; got %d' % len(out))
    return out


def dept_fr():
    data = json.load(open(ISO_3166_2, encoding='utf-8'))['3166-2']
    out = []
    for x in data:
        if x['code'].startswith('FR-') and x['type'] in ('Metropolitan department', 'Overseas department'):
            name = re.sub(r'\s*\(française\)', '', x['name'])
            out.append((x['code'][3:], name))
    codes = [c for c, _ in out]
    if len(out) != 101 or '2A' not in codes or '2B' not in codes or '976' not in codes:
        die('unexpected list of French departments (%d)' % len(out))
    out.sort(key=lambda cn: (len(cn[0]) > 2, cn[0]))
    return ['%s=%s' % cn for cn in out]


def dxcc_list(entities):
    rows = sorted({(e['prefix'], e['adif'], e['en']) for e in entities if not e['wae']})
    return ['PREF;DXCC;COUNTRY'] + ['%s;%s;%s' % r for r in rows]


def callsigns(states_file):
    # Lines shaped like a call (optional prefix/, series, digits, letters, optional /suffixes):
    # the lists also hold typing errors and member numbers.
    run_tool('callsigns', CQRLOG + 'lotw1.txt', CQRLOG + 'eqsl.txt', states_file or '-',
             os.path.join(REPO, 'tools/refdata/callsigns.txt'))


def eqsl_date():
    first = open(CQRLOG + 'eqsl.txt', encoding='latin-1').readline().strip()
    return first.replace('List of AG members as of ', '')


def source_dates():
    version = re.search(r'=VER(\d{4})(\d\d)(\d\d)', open(CTY_CSV, encoding='ascii').read())
    country = '-'.join(version.groups()) if version else ''
    m = re.match(r'(\d{1,2})-([A-Za-z]{3})-(\d{4})', eqsl_date())
    months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
    eqsl = '%s-%02d-%02d' % (m.group(3), months.index(m.group(2)) + 1, int(m.group(1))) if m else ''
    # lotw1.txt carries no upload dates.
    return ['country=' + country, 'lotw=', 'eqsl=' + eqsl]


def sources():
    v = package_version
    return [
        'Kelvoran reference data: sources, dates and licences',
        '',
        'Built by tools/refdata/generate.py from data packaged by Debian 12 (bookworm).',
        '',
        'Prefixes, exact calls, zones and continents (resources/prefixes, resources/contrees, resources/DXCC.csv)',
        '  Debian package hamradio-files %s: cty.dat and cty.csv, country files by Jim Reisert AD1C,' % v('hamradio-files'),
        '  version 2023-05-02. Licence: MIT ("Copyright (c) 1994- Jim Reisert AD1C").',
        '  Current DXCC entity numbers checked against the configuration of the Debian package',
        '  trustedqsl %s (ARRL; only the list of current entity numbers is used).' % v('trustedqsl'),
        '  French entity names, regions of Canada and Australia: written for Kelvoran.',
        '',
        'US states (resources/StatesUS)',
        '  Debian package cqrlog-data %s: us_states.tab (zones per state). Licence: GPL-2+.' % v('cqrlog-data'),
        '',
        'French departments (resources/dept-FR)',
        '  Debian package iso-codes %s: ISO 3166-2 subdivision names. Licence: LGPL-2.1+.' % v('iso-codes'),
        '',
        'Callsign database (sqlite/data.sqlite, built from tools/refdata/callsigns.txt)',
        '  Debian package cqrlog-data %s: lotw1.txt (LoTW users, about 2021) and eqsl.txt' % v('cqrlog-data'),
        '  (eQSL Authenticity Guaranteed members as of %s). Licence: GPL-2+.' % eqsl_date(),
        '  No public source maps calls to US states or French departments: the state column is',
        '  empty unless the operator adds a list (see tools/refdata/README.md).',
        '',
        'World map picture (map/world.jpg)',
        '  Debian packages gmt %s and gmt-gshhg-low %s: GSHHG coastlines and borders' % (v('gmt'), v('gmt-gshhg-low')),
        '  (Wessel and Smith). Licence: LGPL-3+.',
    ]


def draw_map():
    out = os.path.join(REPO, 'data/map/world.jpg')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    work = os.path.join(REPO, 'build-refdata-map')
    os.makedirs(work, exist_ok=True)
    # Classic mode straight to PostScript on a page of exactly the map, rasterised at 100 dpi:
    # 14.4 x 7.2 inches give 1440 x 720 pixels, 4 pixels per degree both ways.
    script = ('gmt pscoast -R-180/180/-90/90 -JX14.4i/7.2i -Di -A1000 -G92/122/74 -S24/46/88 '
              '-Wthinnest,150/170/140 -N1/thinnest,120/140/110 -X0 -Y0 '
              '--PS_MEDIA=14.4ix7.2i --PS_PAGE_ORIENTATION=portrait > base.ps && '
              'gmt psconvert base.ps -Tg -E100')
    subprocess.run(['bash', '-c', script], cwd=work, check=True,
                   env=dict(os.environ, GMT_USERDIR=work, HOME=work))
    draw = []
    for x in range(80, 1440, 80):
        draw += ['-draw', 'line %d,0 %d,719' % (x, x)]
    for y in range(40, 720, 40):
        draw += ['-draw', 'line 0,%d 1439,%d' % (y, y)]
    subprocess.run(['convert', os.path.join(work, 'base.png'), '-crop', '1440x720+0+0', '+repage',
                    '-stroke', 'rgb(205,205,205)', '-strokewidth', '1'] + draw +
                   ['-strip', '-quality', '90', out], check=True)
    subprocess.run(['rm', '-rf', work], check=True)
    print('wrote data/map/world.jpg')


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--states', help='file of "call;state" lines (US state code or French department)')
    ap.add_argument('--map', action='store_true', help='also draw the world map picture (needs gmt, imagemagick)')
    args = ap.parse_args()

    entities, _ = build_entities()
    synthesize(entities)
    lines = build_tables()
    resolver = Resolver(lines)
    write('tests/refdata/refdata-samples.tsv', samples(entities, resolver))
    write('data/resources/StatesUS', states_us())
    write('data/resources/dept-FR', dept_fr())
    write('data/resources/DXCC.csv', dxcc_list(entities))
    callsigns(args.states)
    write('data/resources/SOURCES.txt', sources())
    write('data/resources/sources.dates', source_dates())
    if args.map:
        draw_map()


if __name__ == '__main__':
    main()
