#!/usr/bin/python3
"""Reads the documents that fatture_fornitori.py wrote and counts those read whole.

  controlla_fatture.py CARTELLA BENCH [BENCH_2] [--volte N] [--motore PDF_BENCH] [--dettagli]

Each document of CARTELLA/attese.json is read with `BENCH --righe FILE` (a built fattura_bench).
A document is read whole when the reading has its number, its date and one goods line per
printed goods row with the row's quantity and amount (and its code, when the row prints one),
and no other line. Also counted: the declared total (sign included) and the credit-note kind.

Also counted, per program: goods lines with a stray word (a line read for a printed row whose
description holds a word that the row's printed description, "desc" in attese.json, does not;
only for documents whose rows list "desc"), and readings with a printed row missing (no line
carries its code) whose reconciliation still says "torna".

With BENCH_2 both programs read every document N times (3 unless told), alternating, in the
same run; the time of a reading is the "secondi" the program prints (the reading alone, without
starting the process). Printed per program: whole readings among text PDFs and scans, totals and
kinds right, the median reading time per document (the median of its N times, summed over the
documents of each kind) and, with two programs, the ratio of the second to the first.
--motore PDF_BENCH (a built pdf_bench) also asks, per scan, what the OCR engine itself reads
on the page (`pdf_bench motore FILE 1 righe`, one engine thread): a scan is readable when the
engine's words hold every printed word of attese.json's "stampati" (a stray point or comma
after a word counted as read), and the scans read whole are counted among the readable ones.
--dettagli prints, per document and program, what differs.
"""

import json
import os
import statistics
import subprocess
import sys


def leggi(bench, percorso):
    fatto = subprocess.run([bench, "--righe", percorso], capture_output=True, text=True,
                           check=True)
    esito = json.loads(fatto.stdout.strip().splitlines()[-1])
    secondi = None
    for riga in fatto.stderr.splitlines():
        if riga.startswith("secondi="):
            secondi = float(riga.split("=", 1)[1])
    return esito, secondi


# Pixels of the page image the engine reads per point: 200 dpi.
SCALA_MOTORE = 200 / 72


def leggibile(pdf_bench, percorso, stampati):
    """The printed words the engine does not read on the scan, each looked for among the words
    of the engine's lines that stand on its printed line; empty when it reads them all."""
    ambiente = dict(os.environ, OMP_THREAD_LIMIT="1")
    fatto = subprocess.run([pdf_bench, "motore", percorso, "1", "righe"], capture_output=True,
                           text=True, check=True, env=ambiente)
    linee = []
    for riga in fatto.stdout.splitlines():
        campi = riga.split(" ", 5)
        if len(campi) == 6 and not riga.startswith(("pagina=", "secondi")):
            centro = (float(campi[1]) + float(campi[3])) / 2 / SCALA_MOTORE
            linee.append((centro, [p.rstrip(".,;:") for p in campi[5].split()]))
    mancano = []
    for gruppo in stampati:
        parole = [p for centro, ps in linee
                  if gruppo["alto"] - 3 <= centro <= gruppo["basso"] + 3 for p in ps]
        mancano += [t for t in gruppo["parole"] if t not in parole]
    return mancano


def vicini(a, b, tolleranza):
    return a is not None and b is not None and abs(a - b) <= tolleranza


def differenze(attese, esito):
    """What keeps the reading from being whole; empty when it is whole."""
    if not esito.get("ok"):
        return [f"errore: {esito.get('errore', '')!r}"]
    fuori = []
    if esito.get("numero", "") != attese["numero"]:
        fuori.append(f"numero {esito.get('numero', '')!r} invece di {attese['numero']!r}")
    if esito.get("data", "") != attese["data"]:
        fuori.append(f"data {esito.get('data', '')!r} invece di {attese['data']!r}")
    righe = list(esito.get("righe", []))
    libere = list(range(len(righe)))
    for r in attese["righe"]:
        trovata = None
        for i in libere:
            g = righe[i]
            if r["codice"] and (g.get("sku") or "").upper() != r["codice"].upper():
                continue
            if vicini(g.get("qta"), r["qta"], 1e-6) and vicini(g.get("totale"), r["importo"],
                                                               0.005):
                trovata = i
                break
        if trovata is None:
            fuori.append(f"manca la riga {r['codice'] or '(senza codice)'} "
                         f"{r['qta']:g} x {r['importo']:.2f}")
        else:
            libere.remove(trovata)
    for i in libere:
        g = righe[i]
        fuori.append(f"riga in più {g.get('sku')!r} {g.get('qta')} x {g.get('totale')}")
    return fuori


def parole_estranee(attese, esito):
    """Goods lines read for a printed row (same code) whose description holds a word that the
    row's own printed description does not."""
    if not esito.get("ok"):
        return 0
    per_codice = {r["codice"].upper(): r for r in attese["righe"] if r["codice"] and "desc" in r}
    estranee = 0
    for g in esito.get("righe", []):
        r = per_codice.get((g.get("sku") or "").upper())
        if r is None:
            continue
        proprie = set(r["desc"].split())
        estranee += any(w not in proprie for w in (g.get("desc") or "").split())
    return estranee


def riga_mancante(attese, esito):
    """A printed row with a code that no line read carries (a row read with a misread number
    is not missing)."""
    letti = {(g.get("sku") or "").upper() for g in esito.get("righe", [])}
    return any(r["codice"] and r["codice"].upper() not in letti for r in attese["righe"])


def torna_senza_riga(attese, esito):
    """A reading with a printed row missing that still "adds up"."""
    return bool(esito.get("ok") and riga_mancante(attese, esito)
                and esito.get("riconciliazione", {}).get("stato") == "torna")


def extra(attese, esito):
    totale = esito.get("ok") and vicini(esito.get("totale_documento"), attese["totale"], 0.005)
    tipo = esito.get("ok") and esito.get("tipo_doc", "") == attese["tipo_doc"]
    return bool(totale), bool(tipo)


def main(argv):
    argomenti = list(argv[1:])
    volte = 3
    dettagli = "--dettagli" in argomenti
    if dettagli:
        argomenti.remove("--dettagli")
    motore = None
    if "--motore" in argomenti:
        i = argomenti.index("--motore")
        motore = argomenti[i + 1]
        del argomenti[i:i + 2]
    if "--volte" in argomenti:
        i = argomenti.index("--volte")
        volte = int(argomenti[i + 1])
        del argomenti[i:i + 2]
    if len(argomenti) not in (2, 3):
        sys.exit(__doc__)
    cartella = argomenti[0]
    banchi = argomenti[1:]
    if len(banchi) == 1:
        volte = 1
    with open(os.path.join(cartella, "attese.json"), encoding="utf-8") as f:
        elenco = json.load(f)

    conti = [{"testo": 0, "scan": 0, "n_testo": 0, "n_scan": 0, "totali": 0, "tipi": 0,
              "t_testo": 0.0, "t_scan": 0.0, "scan_leggibili": 0, "righe_lette": 0,
              "estranee": 0, "torna_senza_riga": 0, "con_riga_mancante": 0}
             for _ in banchi]
    n_leggibili = 0
    for voce in elenco:
        percorso = os.path.join(cartella, voce["file"])
        scan = voce["file"].startswith("s")
        non_letti = leggibile(motore, percorso, voce["stampati"]) if scan and motore else []
        n_leggibili += bool(scan and motore and not non_letti)
        tempi = [[] for _ in banchi]
        esiti = [None for _ in banchi]
        for _ in range(volte):
            for k, bench in enumerate(banchi):
                esito, secondi = leggi(bench, percorso)
                esiti[k] = esito
                tempi[k].append(secondi or 0.0)
        for k in range(len(banchi)):
            c = conti[k]
            diff = differenze(voce, esiti[k])
            totale, tipo = extra(voce, esiti[k])
            c["n_scan" if scan else "n_testo"] += 1
            c["scan" if scan else "testo"] += not diff
            c["scan_leggibili"] += bool(scan and not non_letti and not diff)
            c["totali"] += totale
            c["tipi"] += tipo
            c["righe_lette"] += len(esiti[k].get("righe", [])) if esiti[k].get("ok") else 0
            c["estranee"] += parole_estranee(voce, esiti[k])
            c["torna_senza_riga"] += torna_senza_riga(voce, esiti[k])
            c["con_riga_mancante"] += bool(esiti[k].get("ok") and riga_mancante(voce, esiti[k]))
            c["t_scan" if scan else "t_testo"] += statistics.median(tempi[k])
            if dettagli:
                stato = "intera" if not diff else "; ".join(diff)
                print(f"{voce['file']} [{k + 1}] {stato}"
                      f"{'' if totale else ' (totale sbagliato)'}"
                      f"{'' if tipo else ' (tipo sbagliato)'}"
                      f"{' (il motore non legge: ' + ' '.join(non_letti) + ')' if non_letti else ''}")
    for k, c in enumerate(conti):
        n = c["n_testo"] + c["n_scan"]
        print(f"[{k + 1}] {banchi[k]}: intere testo {c['testo']}/{c['n_testo']}, "
              f"scansioni {c['scan']}/{c['n_scan']}; totali giusti {c['totali']}/{n}, "
              f"tipo giusto {c['tipi']}/{n}; secondi per documento: testo "
              f"{c['t_testo'] / max(1, c['n_testo']):.4f}, scansioni "
              f"{c['t_scan'] / max(1, c['n_scan']):.4f}")
    for k, c in enumerate(conti):
        print(f"[{k + 1}] righe lette {c['righe_lette']}, con una parola estranea "
              f"{c['estranee']}; letture con una riga mancante {c['con_riga_mancante']}, "
              f"di cui \"torna\" {c['torna_senza_riga']}")
    if motore:
        for k, c in enumerate(conti):
            print(f"[{k + 1}] scansioni che il motore legge: {n_leggibili}, "
                  f"lette intere: {c['scan_leggibili']}/{n_leggibili}")
    if len(conti) == 2:
        for chiave, nome in (("t_testo", "testo"), ("t_scan", "scansioni")):
            if conti[0][chiave] > 0:
                print(f"rapporto {nome} [2]/[1]: {conti[1][chiave] / conti[0][chiave]:.3f}")


if __name__ == "__main__":
    main(sys.argv)
