#!/usr/bin/python3
"""The include graph of one folder of src/, unit by unit, and its cycles.

    inclusioni_stanza.py CARTELLA

A unit is a header and its source (name.h, name.cpp); unit A uses unit B when a file of A
includes B's header with a path inside the folder. Prints one line per unit, "A -> B C ...",
then every cycle (a group of units each reachable from the others: "ciclo: A B ..."), and
"unita=N cicli=C" on standard error. Exits with 1 when there is a cycle.
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def grafo(cartella):
    """unit -> the set of units of the folder it includes."""
    radice = cartella.resolve()
    # The include paths are written from src/: the folder's prefix is its path below src/.
    parti = radice.parts
    prefisso = "/".join(parti[parti.index("src") + 1:]) + "/" if "src" in parti else ""
    usi = {}
    for file in sorted(list(radice.glob("*.h")) + list(radice.glob("*.cpp"))):
        unita = file.stem
        usi.setdefault(unita, set())
        for incluso in INCLUDE.findall(file.read_text(encoding="utf-8")):
            if not incluso.startswith(prefisso) or "/" in incluso[len(prefisso):]:
                continue
            altra = Path(incluso).stem
            if altra != unita:
                usi[unita].add(altra)
    return usi


def cicli(usi):
    """The strongly connected groups of more than one unit (Tarjan)."""
    indice, basso, pila, in_pila, gruppi = {}, {}, [], set(), []
    contatore = [0]

    def visita(v):
        indice[v] = basso[v] = contatore[0]
        contatore[0] += 1
        pila.append(v)
        in_pila.add(v)
        for w in sorted(usi.get(v, ())):
            if w not in indice:
                visita(w)
                basso[v] = min(basso[v], basso[w])
            elif w in in_pila:
                basso[v] = min(basso[v], indice[w])
        if basso[v] == indice[v]:
            gruppo = []
            while True:
                w = pila.pop()
                in_pila.discard(w)
                gruppo.append(w)
                if w == v:
                    break
            if len(gruppo) > 1:
                gruppi.append(sorted(gruppo))

    for v in sorted(usi):
        if v not in indice:
            visita(v)
    return gruppi


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    usi = grafo(Path(sys.argv[1]))
    for unita in sorted(usi):
        print(f"{unita} -> {' '.join(sorted(usi[unita]))}".rstrip())
    trovati = cicli(usi)
    for gruppo in trovati:
        print("ciclo: " + " ".join(gruppo))
    print(f"unita={len(usi)} cicli={len(trovati)}", file=sys.stderr)
    return 1 if trovati else 0


if __name__ == "__main__":
    sys.exit(main())
