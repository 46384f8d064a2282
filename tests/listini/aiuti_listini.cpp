/*
 * Supplies the price-list tests with fixture paths, raw workbook contents, a simple column
 * recognition and generated sheets. The recognition and the generator share their titles, so a
 * sheet from foglio_prodotti can be fed to analisi_finta. Reading a workbook takes two passes over
 * the same file, one for the values and one for the merged ranges, joined by sheet position.
 */
#include "aiuti_listini.h"

#include "core/prezzi_codici.h"

QString fixture_listino(const QString& nome) {
    return qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/listini/") + nome;
}

std::vector<FoglioLetto> leggi_libro(const QString& percorso) {
    std::vector<FoglioLetto> out;
    {
        // The inner block closes the streaming workbook before the file is opened again.
        Libro l = apri_libro(percorso, {ModoApertura::Flusso});
        for (int i = 0; i < l.numero_fogli(); ++i) {
            FoglioLetto f;
            f.nome = l.foglio(i).nome();
            f.visibilita = l.foglio(i).visibilita();
            OpzioniLettura o;
            o.riempi_buchi = true;
            LettoreRighe r = l.foglio(i).righe(o);
            while (r.prossima()) {
                RigaValori v = r.valori();
                // A wholly empty row shrinks to no cells but is still added, so later rows keep
                // their position.
                while (!v.empty() && v.back().vuoto()) {
                    v.pop_back();
                }
                f.righe.push_back(std::move(v));
            }
            out.push_back(std::move(f));
        }
    }
    Libro l = apri_libro(percorso);
    for (int i = 0; i < l.numero_fogli() && static_cast<std::size_t>(i) < out.size(); ++i) {
        out[static_cast<std::size_t>(i)].unioni = l.foglio(i).unioni();
    }
    return out;
}

QStringList colonna(const std::vector<RigaValori>& righe, int indice) {
    QStringList out;
    for (const RigaValori& r : righe) {
        // Rows may be shorter than the column asked for; they give an empty text, so the result
        // has one entry per row.
        out << (indice < static_cast<int>(r.size())
                    ? come_testo(r[static_cast<std::size_t>(indice)])
                    : QString());
    }
    return out;
}

std::optional<AnalisiFoglio> analisi_finta(const std::vector<RigaValori>& righe) {
    if (righe.empty()) {
        return std::nullopt;
    }
    AnalisiFoglio a;
    a.riga = 0;
    const std::map<QString, QString> campi = {
        {QStringLiteral("Descrizione"), QStringLiteral("desc")},
        {QStringLiteral("Prezzo"), QStringLiteral("prezzo")},
        {QStringLiteral("Costo"), QStringLiteral("costo")},
        {QStringLiteral("EAN"), QStringLiteral("barcode")},
        {QStringLiteral("Codice"), QStringLiteral("codforn")}};
    for (std::size_t c = 0; c < righe[0].size(); ++c) {
        QString titolo = come_testo(righe[0][c]);
        a.titoli << titolo;
        auto it = campi.find(titolo);
        if (it != campi.end()) {
            // If a title is repeated, the last column bearing it wins.
            a.colonne[it->second] = static_cast<int>(c);
        }
    }
    a.righe = static_cast<int>(righe.size()) - 1;
    return a;
}

TabellaListino foglio_prodotti(const QString& nome, int primo, int quanti) {
    TabellaListino t;
    t.nome = nome;
    t.righe.push_back({Valore("Codice"), Valore("Descrizione"), Valore("Prezzo"), Valore("EAN")});
    for (int i = primo; i < primo + quanti; ++i) {
        // Product 3 becomes C3, price 4.5 and barcode 8000000000003.
        t.righe.push_back({Valore(QStringLiteral("C%1").arg(i)),
                           Valore(QStringLiteral("Prodotto %1").arg(i)), Valore(1.5 + i),
                           Valore(QStringLiteral("800000%1").arg(i, 7, 10, QLatin1Char('0')))});
    }
    return t;
}
