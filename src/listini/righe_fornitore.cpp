/*
 * Turns the data rows of a supplier's sheet into the rows to insert, plus the discards with their
 * reasons and the counters. filtra_righe_fornitore classifies the whole table first, then takes
 * each remaining row through description, repeated code, brand, barcode, price and presence in the
 * workbook; a row leaves at the first test it fails. The rows that survive carry their cells,
 * price text and EAN flag, from which campi_riga_fornitore and schede_wizard derive the values to
 * write and the cards to show. Both split the codes with codici_di_riga, as the filter does. The
 * last functions build the user's messages.
 */
#include "listini/righe_fornitore.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/prezzo_vendita.h"
#include "listini/codici_varianti.h"

#include <QStringView>

namespace {

constexpr int LUNGHEZZA_TESTO_RIGA = 60;
// Counted on the trimmed text: "Crema" (5) is too short to identify a product, "Crema X" (7) is
// long enough.
constexpr int MINIMO_DESCRIZIONE_NOTA = 6;
constexpr int CIFRE_MINSAN = 9;

QString etichetta(const QStringList& r, int idx_d) {
    return (idx_d >= 0 && idx_d < r.size()) ? r.at(idx_d).trimmed() : QString();
}

// The row's filled cells joined by one blank, cut for a discard entry.
QString testo_riga(const QStringList& r) {
    QStringList piene;
    for (const QString& c : r) {
        if (!cella_vuota(Valore(c))) {
            piene << c.trimmed();
        }
    }
    // The cut comes after the join, so the limit covers the whole text, blanks included.
    return piene.join(u' ').left(LUNGHEZZA_TESTO_RIGA);
}

// A section title names itself by its first filled cell among the columns that matter.
QString titolo_sezione(const QStringList& r, const OpzioniRigheFornitore& o) {
    // The description comes first, then price, VAT, barcode, supplier code and cost: a title typed
    // in the price column is still found when the description cell is empty.
    for (const int i : {o.idx_d, o.idx_p, o.idx_i, o.idx_b, o.idx_c, o.idx_k}) {
        const Valore v = cella_riga(r, i);
        if (!cella_vuota(v)) {
            return testo_valore(v).trimmed();
        }
    }
    return etichetta(r, o.idx_d);
}

// True for "nan", for text that gives no number and for zero. The row is dropped for it only when
// ignora_prezzi_nulli is set.
bool prezzo_nullo(const QString& prezzo) {
    if (prezzo.trimmed().compare(QStringLiteral("nan"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const auto numero = prezzo_a_numero(Valore(prezzo));
    return !numero || *numero == 0;
}

} // namespace

Valore cella_riga(const QStringList& r, int indice) {
    if (indice < 0 || indice >= r.size()) {
        return Valore();
    }
    return Valore(r.at(indice));
}

// The result keeps a pointer to `dati`, not a copy, so the index must outlive it. The Minsan
// setting is read here once and stays the same for the whole job.
LibreriaPresenti libreria_presenti_corrente(const DatiMaster& dati) {
    return {&dati, config_flag(QStringLiteral("minsan_sempre"))};
}

// Codes decide first, and the description is tried only when the row offers no usable code. A row
// with an unknown barcode therefore counts as new even if its description is already in the index.
bool gia_in_libreria(const QStringList& r, int idx_d, int idx_b, int idx_c, const QString& chiave,
                     int idx_minsan, const LibreriaPresenti& libreria) {
    // Stands in when the caller holds no index: the look-ups run on empty sets and find nothing.
    static const DatiMaster vuoti;
    const DatiMaster& dati = libreria.dati != nullptr ? *libreria.dati : vuoti;
    bool coinvolto = false;
    auto cerca_codice = [&](int indice, const QSet<QString>& insieme) {
        const Valore v = cella_riga(r, indice);
        if (indice < 0 || !codice_valido(v)) {
            return false;
        }
        // Set before the look-up, so a valid code that is not found still rules out the match by
        // description.
        coinvolto = true;
        return insieme.contains(pulisci_codice(v));
    };
    // With the setting off, or no Minsan column, the code neither matches nor marks the row as
    // having a code, so the description may still decide. A code of another length is treated the
    // same way.
    auto cerca_minsan = [&] {
        if (!libreria.minsan_sempre || idx_minsan < 0) {
            return false;
        }
        const QString minsan = codice_minsan(cella_riga(r, idx_minsan));
        if (minsan.size() != CIFRE_MINSAN) {
            return false;
        }
        coinvolto = true;
        return dati.codici_esclusione_minsan.contains(minsan);
    };
    auto barcode = [&] { return cerca_codice(idx_b, dati.codici_esclusione_barcode); };
    auto fornitore = [&] { return cerca_codice(idx_c, dati.codici_esclusione_fornitore); };

    // The key only orders the look-ups; every set is looked at, so the answer is the same.
    bool trovato = false;
    if (chiave == CHIAVE_CODICE_FORNITORE) {
        trovato = fornitore() | barcode() | cerca_minsan();
    } else if (chiave == CHIAVE_MINSAN) {
        trovato = cerca_minsan() | barcode() | fornitore();
    } else {
        trovato = barcode() | fornitore() | cerca_minsan();
    }
    if (trovato) {
        return true;
    }
    if (coinvolto) {
        // A row with a code is never matched by its description.
        return false;
    }
    const Valore descrizione = cella_riga(r, idx_d);
    if (cella_vuota(descrizione) ||
        testo_valore(descrizione).trimmed().size() < MINIMO_DESCRIZIONE_NOTA) {
        return false;
    }
    // The length is tested on the trimmed text, but the look-up uses the normalised form, so the
    // index must hold descriptions normalised by the same function.
    return dati.descrizioni.contains(norm_descrizione(descrizione));
}

std::pair<QString, QString> codici_di_riga(const QStringList& r, int idx_b, int idx_c,
                                           bool colonna_ean) {
    return separa_codici(cella_riga(r, idx_b), cella_riga(r, idx_c), colonna_ean);
}

// Needs the same barcode and supplier code columns the filter used: with the flag stored in the
// row, the split then gives the codes on which repeated rows were judged.
CampiRigaFornitore campi_riga_fornitore(const RigaDaInserire& r, int idx_k, int idx_b, int idx_c) {
    CampiRigaFornitore campi;
    if (const auto numero = prezzo_a_numero(Valore(r.prezzo))) {
        campi.prezzo = Valore(*prezzo_per_cassa(numero));
    } else if (r.prezzo.trimmed().compare(QStringLiteral("nan"), Qt::CaseInsensitive) != 0) {
        // A price that is text but not a number is kept as written; "nan" leaves the field without
        // a value.
        campi.prezzo = Valore(r.prezzo);
    }
    // The cost goes to the service like the price, so it is rounded the same way.
    if (const Valore costo = cella_riga(r.celle, idx_k); idx_k >= 0 && !cella_vuota(costo)) {
        campi.costo = prezzo_per_cassa(prezzo_a_numero(costo));
    }
    std::tie(campi.barcode, campi.codforn) = codici_di_riga(r.celle, idx_b, idx_c, r.colonna_ean);
    return campi;
}

// A product without a barcode gets its Minsan code whatever the setting; one with a barcode gets
// it only when minsan_sempre is on.
QString barcode2_da_minsan(const QString& barcode, const Valore& minsan, bool minsan_sempre) {
    const QString codice = codice_minsan(minsan);
    if (codice.isEmpty()) {
        return {};
    }
    if (!barcode.trimmed().isEmpty() && !minsan_sempre) {
        return {};
    }
    return codice;
}

// The tests run in a fixed order, and the counters depend on it: a row without a price that is
// also in the workbook counts under scartati_prezzo, not gia_presenti, when null prices are
// ignored. `motivi` runs parallel to df.righe, and a row without a reason is a candidate product.
RisultatoRigheFornitore filtra_righe_fornitore(const Tabella& df, const OpzioniRigheFornitore& o,
                                               const LibreriaPresenti& libreria) {
    RisultatoRigheFornitore ris;
    const int idx_fp = indice_fuori_produzione(df.colonne);
    // The classes are judged on clean cell texts: the reader writes "nan" in every empty cell,
    // and a "nan" counted as filled turns a total into a product and the last products into
    // notes at the end of the file.
    const std::vector<std::optional<MotivoRiga>> motivi = classifica_righe(
        righe_da_dataframe(df), ColonneRiconosciute{o.idx_d, o.idx_p, o.idx_k, o.idx_b, o.idx_c},
        df.colonne, idx_fp);
    // Out-of-production rows have their own counter, section titles appear only among the
    // discards, and empty rows leave no trace, so these three stay out of this count.
    for (const auto& m : motivi) {
        if (m && *m != MotivoRiga::Vuota && *m != MotivoRiga::FuoriProduzione &&
            *m != MotivoRiga::Sezione) {
            ++ris.scartate_altre[*m];
        }
    }
    // The column is judged once, before the main loop, because every split of codes below needs
    // the answer. Only candidate rows vote, so titles and totals cannot sway it.
    if (o.idx_b >= 0) {
        std::vector<Valore> barcode;
        for (std::size_t i = 0; i < df.righe.size(); ++i) {
            if (!motivi[i]) {
                barcode.push_back(cella_riga(df.righe[i], o.idx_b));
            }
        }
        ris.col_barcode_ean = colonna_con_ean(barcode);
    }

    QString ultima_descrizione;
    QSet<QString> chiavi_viste;
    for (std::size_t i = 0; i < df.righe.size(); ++i) {
        // A copy, because an inherited description may be written into it; the table itself stays
        // as read.
        QStringList r = df.righe[i];
        if (const auto& m = motivi[i]) {
            switch (*m) {
            case MotivoRiga::Vuota:
                break;
            case MotivoRiga::FuoriProduzione:
                ++ris.scartati_fuori;
                ris.scarti.push_back({etichetta(r, o.idx_d), QStringLiteral("fuori produzione")});
                break;
            case MotivoRiga::Sezione:
                ris.scarti.push_back({titolo_sezione(r, o),
                                      QStringLiteral("titolo di sezione (non è un prodotto)")});
                break;
            default:
                ris.scarti.push_back({testo_riga(r), descrizione_motivo(*m).testo.toString()});
                break;
            }
            continue;
        }

        // A row with a code but no name is taken as a further version of the product above: after
        // "Crema", a row with only a barcode becomes "Crema" too. Without a code, or with no
        // earlier name, it is discarded.
        if (o.idx_d >= 0 && cella_vuota(cella_riga(r, o.idx_d))) {
            const bool ha_codice =
                codice_valido(cella_riga(r, o.idx_b)) || codice_valido(cella_riga(r, o.idx_c));
            if (!ha_codice || ultima_descrizione.isEmpty()) {
                ris.scarti.push_back(
                    {testo_riga(r), QStringLiteral("righe senza nome del prodotto")});
                continue;
            }
            if (o.idx_d < r.size()) {
                r[o.idx_d] = ultima_descrizione;
            }
            ++ris.desc_ereditate;
        } else if (o.idx_d >= 0) {
            // Classified rows never get here, so a section title is not inherited. Rows dropped by
            // the later tests do leave their name for the rows below.
            ultima_descrizione = etichetta(r, o.idx_d);
        }
        const QString nome = etichetta(r, o.idx_d);

        // Barcodes and supplier codes are keys of different kinds, never compared.
        const auto [barcode, codforn] = codici_di_riga(r, o.idx_b, o.idx_c, ris.col_barcode_ean);
        // The barcode wins and the supplier code serves only without one. The prefixes keep the
        // kinds apart: barcode 123 gives "b:123", supplier code 123 gives "c:123". A row with no
        // code has no key and is never a repeat.
        const QString chiave = !barcode.isEmpty()   ? QStringLiteral("b:") + barcode
                               : !codforn.isEmpty() ? QStringLiteral("c:") + codforn
                                                    : QString();
        if (!chiave.isEmpty()) {
            if (chiavi_viste.contains(chiave)) {
                ++ris.codici_ripetuti;
                ris.scarti.push_back(
                    {nome, QStringLiteral("codice già comparso nel file (tengo la prima riga)")});
                continue;
            }
            // Recorded before the brand, barcode and price tests, so the first row holds the code
            // even if one of them then drops it.
            chiavi_viste.insert(chiave);
        }

        // With gia_prima the look-up runs here and n_gia also counts rows that later tests drop,
        // while gia_presenti counts only those that pass them. Otherwise the look-up waits until
        // the end and n_gia stays 0. The stored answer spares a second look-up.
        std::optional<bool> presente;
        if (o.gia_prima) {
            presente =
                gia_in_libreria(r, o.idx_d, o.idx_b, o.idx_c, o.chiave, o.idx_minsan, libreria);
            if (*presente) {
                ++ris.n_gia;
            }
        }

        // Excluded brands go to a counter and a set, not to the discards. Without a brand column
        // the key is empty, so rows pass only if the chosen set holds the empty key.
        if (o.marchi_ok) {
            const QString marchio = o.idx_m >= 0 ? norm_marchio(cella_riga(r, o.idx_m)) : QString();
            if (!o.marchi_ok->contains(marchio)) {
                ++ris.esclusi_marchio;
                ris.marchi_esclusi_set.insert(marchio);
                continue;
            }
        }

        if (o.ignora_no_barcode && !codice_valido(cella_riga(r, o.idx_b))) {
            ++ris.scartati_barcode;
            ris.scarti.push_back({nome, QStringLiteral("senza barcode")});
            continue;
        }

        const QString prezzo =
            prezzo_da_riga(r, o.idx_p, o.idx_k, o.molt, o.modo_prezzo, o.passo, o.direzione);
        if (o.ignora_prezzi_nulli && prezzo_nullo(prezzo)) {
            ++ris.scartati_prezzo;
            ris.scarti.push_back({nome, QStringLiteral("senza prezzo valido")});
            continue;
        }

        if (!presente) {
            presente =
                gia_in_libreria(r, o.idx_d, o.idx_b, o.idx_c, o.chiave, o.idx_minsan, libreria);
        }
        if (*presente) {
            ++ris.gia_presenti;
            ris.scarti.push_back({nome, QStringLiteral("già presenti nel tuo listino")});
            continue;
        }

        // The default brand holds unless the file's brand is wanted and the row's cell is filled.
        QString marchio = o.marchio_default;
        if (o.marchio_dal_file && o.idx_m >= 0 && !cella_vuota(cella_riga(r, o.idx_m))) {
            marchio = r.at(o.idx_m).trimmed();
        }
        // The row is moved out last, after name, brand and price have been read from it. The id is
        // the position in the sheet, so it keeps gaps where rows were dropped.
        ris.da_inserire.push_back(
            {static_cast<int>(i), std::move(r), marchio, prezzo, ris.col_barcode_ean});
    }
    return ris;
}

std::vector<SchedaAssegnazione> schede_wizard(const std::vector<RigaDaInserire>& righe, int idx_d,
                                              const std::vector<int>& extra, int idx_p, int idx_b,
                                              int idx_formato, const QStringList& campi,
                                              const QString& categoria_fissa, int idx_cat) {
    // A cell's text: empty for a column not given or a placeholder, else trimmed.
    auto testo = [](const QStringList& r, int i) {
        const Valore v = cella_riga(r, i);
        return cella_vuota(v) ? QString() : testo_valore(v).trimmed();
    };
    const auto a = anagrafiche();
    std::vector<SchedaAssegnazione> schede;
    schede.reserve(righe.size());
    for (const RigaDaInserire& r : righe) {
        SchedaAssegnazione s;
        s.idx = r.id;
        // A price that reads as a number is shown with the euro sign; otherwise the card shows the
        // price cell itself, which may differ from r.prezzo when the price was to be made from the
        // cost.
        if (const auto numero = prezzo_a_numero(Valore(r.prezzo))) {
            s.prezzo = formatta_cella(Valore(*numero)) + QStringLiteral(" €");
        } else {
            s.prezzo = testo(r.celle, idx_p);
        }
        if (!categoria_fissa.isEmpty()) {
            s.categoria = categoria_fissa;
        } else if (idx_cat >= 0) {
            s.categoria = id_categoria_da_testo(*a, testo(r.celle, idx_cat));
        }
        // The text composed with the extra columns is preferred; the plain description cell is the
        // fallback when it comes out empty.
        s.desc = descrizione_da_riga(r.celle, idx_d, extra);
        if (s.desc.isEmpty()) {
            s.desc = testo(r.celle, idx_d);
        }
        s.formato = testo(r.celle, idx_formato);
        // No supplier code column is passed because only the barcode half is shown; the flag is
        // the one the filter stored.
        s.barcode = codici_di_riga(r.celle, idx_b, -1, r.colonna_ean).first;
        s.campi = campi;
        schede.push_back(std::move(s));
    }
    return schede;
}

// Zero counts are left out and the order is fixed: 4 without a price and 1 of other brands give "
// (Saltati: 4 senza prezzo valido, 1 di marchi non scelti)". The leading blank lets the text be
// appended to a sentence.
QString testo_saltati(int gia_presenti, int scartati_prezzo, int scartati_barcode,
                      int scartati_fuori, int esclusi_marchio) {
    QStringList parti;
    const std::pair<int, const char16_t*> voci[] = {
        {gia_presenti, u"già presenti"},
        {scartati_prezzo, u"senza prezzo valido"},
        {scartati_barcode, u"senza barcode"},
        {scartati_fuori, u"fuori produzione"},
        {esclusi_marchio, u"di marchi non scelti"},
    };
    for (const auto& [n, testo] : voci) {
        if (n > 0) {
            parti << QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf16(testo));
        }
    }
    if (parti.isEmpty()) {
        return {};
    }
    return QStringLiteral(" (Saltati: ") + parti.join(QStringLiteral(", ")) + u')';
}

// Gathers all the missing names first, so the user gets one message for the lot; with nothing
// missing no window opens.
bool avviso_file_mancanti(const std::vector<std::pair<QString, QString>>& voci) {
    QStringList mancanti;
    for (const auto& [nome, percorso] : voci) {
        if (percorso.isEmpty()) {
            mancanti << nome;
        }
    }
    if (mancanti.isEmpty()) {
        return false;
    }
    messagebox().showwarning(QStringLiteral("Attenzione"),
                             QStringLiteral("Prima di continuare devi scegliere:\n\n• ") +
                                 mancanti.join(QStringLiteral("\n• ")));
    return true;
}

// The heading is returned even when nothing is missing, so the caller must know beforehand that a
// choice is lacking.
QString testo_colonne_mancanti(int idx_d, int idx_p, int idx_k, std::optional<double> molt,
                               int idx_i, bool iva_fissa) {
    QStringList voci;
    if (idx_d < 0) {
        voci << QStringLiteral("la «Descrizione del prodotto»");
    }
    // A cost column together with a multiplier stands in for the price: cost in column 4 and
    // multiplier 2 leave the price off the list, while the cost alone does not.
    if (idx_p < 0 && !(idx_k >= 0 && molt)) {
        voci << QStringLiteral(
            "il «Prezzo di vendita» (se nel listino c'è solo il costo: in «Altre opzioni» "
            "scegli il «Costo di acquisto» e scrivi il moltiplicatore, es. 2, oppure il margine, "
            "es. 50)");
    }
    if (idx_i < 0 && !iva_fissa) {
        voci << QStringLiteral(
            "l'«IVA» (se è uguale per tutti, scegli «IVA fissa…» in fondo al menu)");
    }
    return QStringLiteral("Mancano queste informazioni. Scegli la colonna giusta nei menu:\n\n• ") +
           voci.join(QStringLiteral("\n• "));
}
