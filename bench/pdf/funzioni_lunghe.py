#!/usr/bin/python3
"""Lists the functions of a folder's C++ sources longer than a number of lines.

    funzioni_lunghe.py CARTELLA [RIGHE]

Prints "file:riga nome righe" for every function (or lambda-holding function, a lambda counting
with the function it is written in) whose definition, from the line its name stands on to its
closing brace, takes more than RIGHE lines (80 unless told), the longest first; then
"funzioni=N piu_lunga=NOME righe=R" on standard error. Exits with 1 when any is found.

The reading is lexical: comments, strings and character literals are blanked, then each brace
at namespace or class level opens a function's body when the text before it, back to the last
";", "{" or "}", ends with a parameter list (and whatever qualifiers follow it) and is no
class, struct, union, enum, namespace or initialiser.
"""

import re
import sys
from pathlib import Path


def numero_prima(testo, i):
    """Whether the token that ends at i is a number literal (1'000), not a prefix (u'm')."""
    k = i
    while k > 0 and (testo[k - 1].isalnum() or testo[k - 1] in "._'"):
        k -= 1
    return k < i and testo[k].isdigit()


def senza_commenti(testo):
    """The text with comments, strings and character literals turned to blanks, newlines kept."""
    fuori = []
    i, n = 0, len(testo)
    while i < n:
        c = testo[i]
        if testo.startswith("//", i):
            fine = testo.find("\n", i)
            fine = n if fine < 0 else fine
            fuori.append(" " * (fine - i))
            i = fine
        elif testo.startswith("/*", i):
            fine = testo.find("*/", i + 2)
            fine = n if fine < 0 else fine + 2
            fuori.append(re.sub(r"[^\n]", " ", testo[i:fine]))
            i = fine
        elif c == "R" and testo.startswith('R"', i) and (i == 0 or not testo[i - 1].isalnum()):
            aperto = testo.find("(", i)
            delimitatore = ")" + testo[i + 2:aperto] + '"'
            fine = testo.find(delimitatore, aperto)
            fine = n if fine < 0 else fine + len(delimitatore)
            fuori.append(re.sub(r"[^\n]", " ", testo[i:fine]))
            i = fine
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i + 1 < n and testo[i + 1].isalnum() and numero_prima(testo, i):
                fuori.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and testo[j] != c:
                j += 2 if testo[j] == "\\" else 1
            fuori.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            fuori.append(c)
            i += 1
    return "".join(fuori)


NON_FUNZIONE = re.compile(r"\b(class|struct|union|enum|namespace)\b")
FINE_FIRMA = re.compile(
    r"\)\s*(const|noexcept|override|final|mutable|&|&&|\s|->\s*[\w:<>,\s*&]+)*$")
CONTROLLO = re.compile(r"^(if|for|while|switch|catch|return|else|do)\b")
NOME = re.compile(r"([~\w:]+|operator\s*\S+)\s*\($")


def funzioni(testo):
    """(line of the name, name, lines) for every function defined at namespace or class level."""
    pulito = senza_commenti(testo)
    trovate = []
    # Each open brace: whether it is a container (namespace, class), a function's body, or
    # anything inside a body.
    pila = []
    inizio_tratto = 0
    for i, c in enumerate(pulito):
        if c == "{":
            dentro_corpo = any(t != "contenitore" for t, _, _ in pila)
            tratto = pulito[inizio_tratto:i]
            tipo = "altro"
            nome = None
            if not dentro_corpo:
                firma = tratto.strip()
                # Template heads and attributes aside, a function ends in its parameters.
                if NON_FUNZIONE.search(re.sub(r"\([^()]*\)", "", firma)) and "(" not in firma:
                    tipo = "contenitore"
                elif re.search(r"\b(namespace|class|struct|union|enum)\b[^()=]*$", firma):
                    tipo = "contenitore"
                elif firma.endswith("=") or firma.endswith(","):
                    tipo = "altro"
                else:
                    chiusa = FINE_FIRMA.search(firma)
                    if chiusa and not CONTROLLO.match(firma):
                        # The name before the parameter list that the signature's last ")"
                        # closes.
                        profondita = 0
                        k = chiusa.start()
                        while k >= 0:
                            if firma[k] == ")":
                                profondita += 1
                            elif firma[k] == "(":
                                profondita -= 1
                                if profondita == 0:
                                    break
                            k -= 1
                        trovato = NOME.search(firma[: k + 1])
                        if trovato:
                            tipo = "funzione"
                            nome = trovato.group(1)
                    # A constructor's initialiser list: the body's brace follows the last
                    # member's braces or parentheses.
                    if tipo == "altro" and re.search(r"\)\s*:\s*\w", firma):
                        tipo = "funzione"
                        nome = re.search(r"([~\w:]+)\s*\(", firma).group(1)
            # The line the name stands on: the first line of the signature with text.
            spazio = len(tratto) - len(tratto.lstrip())
            riga_inizio = pulito.count("\n", 0, inizio_tratto + spazio)
            pila.append((tipo, nome, riga_inizio))
            inizio_tratto = i + 1
        elif c == "}":
            if pila:
                tipo, nome, riga_inizio = pila.pop()
                if tipo == "funzione":
                    riga_fine = pulito.count("\n", 0, i)
                    trovate.append((riga_inizio + 1, nome, riga_fine - riga_inizio + 1))
            inizio_tratto = i + 1
        elif c == ";":
            inizio_tratto = i + 1
    return trovate


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    cartella = Path(sys.argv[1])
    limite = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    tutte = []
    for file in sorted(list(cartella.rglob("*.cpp")) + list(cartella.rglob("*.h"))):
        for riga, nome, righe in funzioni(file.read_text(encoding="utf-8")):
            tutte.append((righe, str(file), riga, nome))
    tutte.sort(key=lambda t: (-t[0], t[1], t[2]))
    lunghe = [t for t in tutte if t[0] > limite]
    for righe, file, riga, nome in lunghe:
        print(f"{file}:{riga} {nome} {righe}")
    piu_lunga = tutte[0] if tutte else (0, "", 0, "-")
    print(f"funzioni={len(lunghe)} piu_lunga={piu_lunga[3]} righe={piu_lunga[0]}", file=sys.stderr)
    return 1 if lunghe else 0


if __name__ == "__main__":
    sys.exit(main())
