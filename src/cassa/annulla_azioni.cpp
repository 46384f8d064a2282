#include "cassa/annulla_azioni.h"

#include "cassa/libreria_cassa.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <exception>
#include <functional>
#include <future>

namespace {

const QString ERRORE_AZIONE_SPARITA = QStringLiteral("Questa azione non è più nel registro.");
const QString ERRORE_LISTINO_MANCANTE = QStringLiteral("Cassa.xlsx non trovato.");
const QString ERRORE_SENZA_PRODOTTI = QStringLiteral("Nel file manca il foglio Prodotti.");
const QString MOTIVO_ID_ILLEGGIBILI =
    QStringLiteral("in Cassa.xlsx nessun prodotto ha un ID. Controlla che nel foglio Prodotti la "
                   "prima colonna sia quella degli ID, con il titolo che ha nel file di Cassa in "
                   "Cloud.");

// The failure of one rewrite, as its text for the user.
struct FallimentoRiscrittura {
    QString testo;
};

// Trimmed product ID → its sheet rows (from row 2), in sheet order.
using RighePerId = QHash<QString, std::vector<int>>;

RighePerId righe_per_id(const Foglio& ws) {
    RighePerId mappa;
    LettoreRighe righe = ws.righe();
    while (righe.prossima()) {
        if (righe.numero() < 2) {
            continue;
        }
        const QString id = id_prodotto(righe.valori());
        if (!id.isEmpty()) {
            mappa[id].push_back(righe.numero());
        }
    }
    return mappa;
}

// Rewrites the working workbook's `Prodotti` through `modifica`, which gives the count to
// return: the dated backup first, then the whole workbook saved through a sibling and one
// replace. Every failure comes back as its text and leaves the workbook as it was.
std::pair<int, std::optional<QString>>
riscrivi_prodotti(const std::function<int(Foglio&, const RighePerId&)>& modifica,
                  const std::function<std::optional<QString>()>& prima_di_scrivere = {}) {
    try {
        const QString listino = percorso_listino_lavoro();
        if (listino.isEmpty() || !QFileInfo(listino).isFile()) {
            return {0, ERRORE_LISTINO_MANCANTE};
        }
        if (prima_di_scrivere) {
            if (std::optional<QString> errore = prima_di_scrivere()) {
                return {0, errore};
            }
        }
        // A failed copy stops here (ErroreBackup): nothing is rewritten without it.
        backup_listino_lavoro();
        Libro libro = apri_libro(listino);
        Foglio* ws = libro.cerca_foglio(FOGLIO_PRODOTTI);
        if (ws == nullptr) {
            return {0, ERRORE_SENZA_PRODOTTI};
        }
        const int n = modifica(*ws, righe_per_id(*ws));
        salva_libro(libro, listino);
        return {n, std::nullopt};
    } catch (const ErroreVelmora& e) {
        return {0, e.testo()};
    } catch (const std::exception& e) {
        return {0, QString::fromUtf8(e.what())};
    }
}

// The sheet column a stored key names; nothing when it is not a whole number from 1.
std::optional<int> colonna_da_chiave(const QString& chiave) {
    bool ok = false;
    const int colonna = chiave.trimmed().toInt(&ok);
    if (!ok || colonna < 1 || colonna > 16384) {
        return std::nullopt;
    }
    return colonna;
}

// Writes the parts of a card group into their columns as texts (an empty part empties the
// cell). False, writing nothing, when the parts do not match the columns one to one.
bool parti_come_testo_ok(const QStringList& parti, const std::vector<int>& colonne) {
    return parti.size() == static_cast<qsizetype>(colonne.size());
}

void scrivi_parti_testo(Foglio& ws, int riga, const QStringList& parti,
                        const std::vector<int>& colonne) {
    for (std::size_t k = 0; k < colonne.size(); ++k) {
        const QString& parte = parti[static_cast<qsizetype>(k)];
        scrivi_cella_prodotto(ws, riga, colonne[k], parte.isEmpty() ? Valore() : Valore(parte));
    }
}

// Columns 22 to 24 from the card's prices: numbers where a part reads as a price.
void scrivi_prezzi_scheda(Foglio& ws, int riga, const SchedaCassa& scheda) {
    QStringList parti = dividi_valori_scheda(scheda.p);
    while (parti.size() < static_cast<qsizetype>(COLONNE_PREZZO_EXPORT.size())) {
        parti << QString();
    }
    for (std::size_t k = 0; k < COLONNE_PREZZO_EXPORT.size(); ++k) {
        const QString& parte = parti[static_cast<qsizetype>(k)];
        Valore valore;
        if (!parte.isEmpty()) {
            const std::optional<double> numero = prezzo_a_numero(Valore(parte));
            valore = numero ? Valore(*numero) : Valore(parte);
        }
        scrivi_cella_prodotto(ws, riga, COLONNE_PREZZO_EXPORT[k], valore);
    }
}

QString titolo_sintesi(const QString& sintesi, qint64 n) {
    if (sintesi == SINTESI_ELIMINATI) {
        return frase_n_azione(n, QStringLiteral("Segnato da eliminare"),
                              QStringLiteral("Segnati da eliminare {n} prodotti"));
    }
    if (sintesi == SINTESI_PREZZI) {
        return frase_n_azione(n, QStringLiteral("Aggiornato 1 prezzo"),
                              QStringLiteral("Aggiornati {n} prezzi"));
    }
    if (sintesi == SINTESI_NUOVI) {
        return frase_n_azione(n, QStringLiteral("Aggiunto 1 prodotto"),
                              QStringLiteral("Aggiunti {n} prodotti"));
    }
    return frase_n_azione(n, QStringLiteral("Aggiornato 1 prodotto"),
                          QStringLiteral("Aggiornati {n} prodotti"));
}

} // namespace

ImprontaFile impronta_su_disco(const QString& percorso) {
    if (percorso.isEmpty()) {
        return {};
    }
    const QFileInfo info(percorso);
    if (!info.exists()) {
        return {};
    }
    return {.esiste = true,
            .dimensione = info.size(),
            .modificato_ms = info.lastModified().toMSecsSinceEpoch()};
}

// ---- Conflicts -------------------------------------------------------------------------------

QStringList conflitti_azione(const Azione& azione, const std::vector<Azione>& azioni) {
    QSet<QString> prodotti;
    for (const VoceAzione& voce : azione.voci) {
        prodotti.insert(voce.id);
    }
    QStringList titoli;
    for (const Azione& altra : azioni) {
        if (altra.id == azione.id || !(altra.quando > azione.quando)) {
            continue;
        }
        const bool comune =
            std::any_of(altra.voci.begin(), altra.voci.end(),
                        [&](const VoceAzione& v) { return prodotti.contains(v.id); });
        if (comune) {
            titoli << (altra.titolo.isEmpty() ? QStringLiteral("un'azione successiva")
                                              : altra.titolo);
        }
    }
    return titoli;
}

// ---- Undo of a logged action -----------------------------------------------------------------

EsitoAnnullamento annulla_azione_registro(const QString& azione_id) {
    EsitoAnnullamento esito;
    std::optional<Azione> azione;
    for (Azione& a : carica_registro_azioni()) {
        if (a.id == azione_id) {
            azione = std::move(a);
            break;
        }
    }
    if (!azione) {
        esito.errore = ERRORE_AZIONE_SPARITA;
        return esito;
    }
    const auto [prodotti, errore] = riscrivi_prodotti([&](Foglio& ws, const RighePerId& mappa) {
        int contati = 0;
        std::vector<int> da_togliere;
        for (const VoceAzione& voce : azione->voci) {
            const auto trovate = mappa.constFind(voce.id.trimmed());
            if (trovate == mappa.constEnd()) {
                continue; // the product is gone since: nothing to put back
            }
            if (voce.aggiunto) {
                da_togliere.insert(da_togliere.end(), trovate->begin(), trovate->end());
                ++contati;
                continue;
            }
            for (const int riga : *trovate) {
                for (const auto& [chiave, valore] : voce.prima) {
                    if (const std::optional<int> colonna = colonna_da_chiave(chiave)) {
                        scrivi_cella_prodotto(ws, riga, *colonna, valore);
                    }
                }
                ++contati;
            }
        }
        ws.elimina_righe(std::move(da_togliere));
        return contati;
    });
    if (errore) {
        esito.errore = errore;
        return esito;
    }
    esito.prodotti = prodotti;
    esito.errore_registro = rimuovi_azione_registro(azione->id);
    return esito;
}

// ---- Rebuilt change groups -------------------------------------------------------------------

EsitoSintesi sintesi_modifiche_non_annotate(const QSet<QString>& ids_gia_annotati) {
    EsitoSintesi esito;
    // The file's identity is taken before it is read: should it change in between, the
    // restore finds another identity and refuses, never writes cards of another snapshot.
    const QString percorso_foto = percorso_fotografia_cassa();
    const ImprontaFile impronta = impronta_su_disco(percorso_foto);
    if (!impronta.esiste) {
        return esito;
    }
    // The snapshot and the working workbook share nothing and take about as long each: the
    // snapshot is read beside the workbook.
    std::future<std::optional<FotografiaCassa>> lettura_foto = std::async(
        std::launch::async, [percorso_foto] { return carica_fotografia_cassa(percorso_foto); });
    const auto prendi_foto = [&]() -> bool {
        std::optional<FotografiaCassa> letta = lettura_foto.get();
        if (letta) {
            esito.foto = std::make_shared<const FotografiaCassa>(std::move(*letta));
        }
        return esito.foto && !esito.foto->vuota();
    };
    const QString listino = percorso_listino_lavoro();
    if (listino.isEmpty() || !QFileInfo(listino).isFile()) {
        prendi_foto();
        return esito;
    }
    // The workbook's failure counts only beside a snapshot with cards: without one there are
    // no groups to miss.
    ClassificazioneModifiche diff;
    std::optional<QString> errore;
    const auto confronta = [&](const std::function<void()>& passo) {
        try {
            passo();
        } catch (const ErroreVelmora& e) {
            errore = e.testo();
        } catch (const std::exception& e) {
            errore = QString::fromUtf8(e.what());
        }
    };
    ProdottiExport letti;
    confronta([&] {
        const auto modello = intestazioni_template();
        const QStringList* titoli = modello.trova(FOGLIO_PRODOTTI);
        letti = leggi_prodotti_export_cassa(
            listino, OpzioniProdottiExport{.salta_eliminati = false,
                                           .proietta = true,
                                           .titoli_modello = titoli ? *titoli : QStringList{}});
    });
    if (!prendi_foto()) {
        return esito;
    }
    if (!errore) {
        confronta([&] { diff = classifica_modifiche_cassa(letti.righe, *esito.foto); });
    }
    if (errore) {
        esito.errore = std::move(errore);
        return esito;
    }
    // Rows that all lack an ID are no catalogue without changes: the IDs were not found.
    if (!letti.righe.empty() &&
        std::none_of(letti.righe.begin(), letti.righe.end(),
                     [](const RigaValori& r) { return !id_prodotto(r).isEmpty(); })) {
        esito.id_illeggibili = MOTIVO_ID_ILLEGGIBILI;
        return esito;
    }
    const std::pair<QString, const std::vector<RigaValori>*> classi[] = {
        {SINTESI_ELIMINATI, &diff.eliminati},
        {SINTESI_PREZZI, &diff.prezzi},
        {SINTESI_NUOVI, &diff.nuovi},
        {SINTESI_AGGIORNATI, &diff.aggiornati}};
    for (const auto& [parola, righe] : classi) {
        QStringList ids;
        QStringList nomi;
        for (const RigaValori& riga : *righe) {
            const QString id = id_prodotto(riga);
            if (id.isEmpty() || ids_gia_annotati.contains(id)) {
                continue;
            }
            ids << id;
            nomi << (riga.size() >= 2 ? come_testo(riga[1]).trimmed() : QString());
        }
        if (ids.isEmpty()) {
            continue;
        }
        SintesiModifiche gruppo;
        gruppo.id = QStringLiteral("sintesi:") + parola;
        gruppo.sintesi = parola;
        gruppo.titolo = titolo_sintesi(parola, ids.size());
        gruppo.dettaglio = dettaglio_nomi_azione(nomi);
        gruppo.tipo = parola;
        gruppo.ids = std::move(ids);
        gruppo.foto = esito.foto;
        gruppo.impronta_foto = impronta;
        esito.gruppi.push_back(std::move(gruppo));
    }
    return esito;
}

std::pair<int, std::optional<QString>> ripristina_sintesi(const SintesiModifiche& sintesi) {
    // The group was worked out against one snapshot: once another has been taken, its
    // products (even the new ones) may already be on the service as they are now.
    const auto controlla_foto = [&]() -> std::optional<QString> {
        if (!sintesi.foto ||
            impronta_su_disco(percorso_fotografia_cassa()) != sintesi.impronta_foto) {
            return ERRORE_FOTOGRAFIA_CAMBIATA;
        }
        return std::nullopt;
    };
    auto [n, errore] = riscrivi_prodotti(
        [&](Foglio& ws, const RighePerId& mappa) {
            if (sintesi.sintesi == SINTESI_NUOVI) {
                std::vector<int> da_togliere;
                for (const QString& id : sintesi.ids) {
                    if (const auto trovate = mappa.constFind(id); trovate != mappa.constEnd()) {
                        da_togliere.insert(da_togliere.end(), trovate->begin(), trovate->end());
                    }
                }
                ws.elimina_righe(std::move(da_togliere));
                return 0;
            }
            const bool aggiornati = sintesi.sintesi == SINTESI_AGGIORNATI;
            for (const QString& id : sintesi.ids) {
                const auto trovate = mappa.constFind(id);
                if (trovate == mappa.constEnd()) {
                    continue;
                }
                if (sintesi.sintesi == SINTESI_ELIMINATI) {
                    for (const int riga : *trovate) {
                        ws.imposta(riga, COL_DA_ELIMINARE, Valore());
                    }
                    continue;
                }
                const SchedaCassa* scheda = sintesi.foto ? sintesi.foto->scheda(id) : nullptr;
                if (scheda == nullptr) {
                    continue; // nothing known to put back: the product keeps its values
                }
                QStringList identita;
                std::optional<QStringList> extra;
                if (aggiornati) {
                    // A card whose groups do not split into their columns (an older card, a
                    // value holding an unescaped "|") would shift values into other columns.
                    identita = dividi_valori_scheda(scheda->i);
                    if (!parti_come_testo_ok(identita, COLONNE_IDENTITA_EXPORT)) {
                        continue;
                    }
                    if (scheda->e) {
                        extra = dividi_valori_scheda(*scheda->e);
                        if (!parti_come_testo_ok(*extra, COLONNE_EXTRA_EXPORT)) {
                            continue;
                        }
                    }
                }
                for (const int riga : *trovate) {
                    scrivi_prezzi_scheda(ws, riga, *scheda);
                    if (!aggiornati) {
                        continue;
                    }
                    scrivi_parti_testo(ws, riga, identita, COLONNE_IDENTITA_EXPORT);
                    if (extra) {
                        scrivi_parti_testo(ws, riga, *extra, COLONNE_EXTRA_EXPORT);
                    }
                    if (scheda->x == 0) {
                        ws.imposta(riga, COL_DA_ELIMINARE, Valore());
                    }
                }
            }
            return 0;
        },
        controlla_foto);
    if (errore) {
        return {0, errore};
    }
    return {static_cast<int>(sintesi.ids.size()), std::nullopt};
}
