// The two confirmed steps of the smart import: the check that gathers what to write, the trial
// write that runs as a job, and the finish that puts the trial in place of the working
// workbook, reads it again and records the undoable action.

#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/contesto.h"
#include "catalogo/reparti_iva.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/salvataggi.h"
#include "importazione/smart_logica.h"
#include "piattaforma/errori.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString MESSAGGIO_BACKUP_NUOVO =
    QStringLiteral("Non sono riuscito a salvare la copia di sicurezza: controlla i permessi "
                   "della cartella Backup.");

bool file_presente(const QString& percorso) {
    return !percorso.isEmpty() && QFileInfo(percorso).isFile();
}

// Puts the trial in place of the working workbook through the one confirmation (backup of the
// workbook when there is one, then the one-step copy). Nothing when it was done; else how the
// finish ends: a workbook changed since the trial is never replaced, a failure of the backup or
// of the copy goes the way of a failed write.
std::optional<EsitoFineSmart> metti_in_opera(const CopiaDiProva& copia) {
    try {
        if (!conferma_copia_di_prova(copia)) {
            messagebox().showwarning(QStringLiteral("Attenzione"), MESSAGGIO_LISTINO_CAMBIATO);
            return EsitoFineSmart{QString(), STATO_TENUE, false};
        }
    } catch (const std::exception& e) {
        return errore_scrittura_smart(e);
    }
    return std::nullopt;
}

QString dettaglio_origine(const QString& nome_file) {
    return nome_file.isEmpty() ? QString() : QStringLiteral("da ") + nome_file;
}

// Appends the supplier to the known ones; the settings are written only when it is new.
void ricorda_fornitore(const QString& nome) {
    if (nome.isEmpty()) {
        return;
    }
    const auto noto = [&nome](const Config& cfg) {
        const auto it = cfg.find("fornitori_noti");
        if (it == cfg.end() || !it->is_array()) {
            return false;
        }
        return std::any_of(it->begin(), it->end(), [&nome](const Json& v) {
            return testo_di_json(v).trimmed().compare(nome, Qt::CaseInsensitive) == 0;
        });
    };
    if (noto(*config())) {
        return;
    }
    modifica_config([&](Config& cfg) {
        if (noto(cfg)) {
            return;
        }
        if (!cfg.contains("fornitori_noti") || !cfg["fornitori_noti"].is_array()) {
            cfg["fornitori_noti"] = Json::array();
        }
        cfg["fornitori_noti"].push_back(a_json(nome));
    });
}

} // namespace

RisultatoNuoviSmart scrivi_nuovi(const ContestoNuoviSmart& ctx, const AmbienteSmart& amb) {
    return lavoro_inserisci_nuovi_smart(ctx, amb);
}

RisultatoPrezziSmart scrivi_prezzi(const std::vector<VariazionePrezzo>& variazioni,
                                   const QString& master, const AmbienteSmart& amb) {
    return lavoro_applica_prezzi_intelligente({variazioni, master}, amb);
}

EsitoFineSmart errore_scrittura_smart(const std::exception& e) {
    if (dynamic_cast<const ErrorePermessi*>(&e)) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return {avviso_permesso(FRASE_MAC_SCRITTURA_SMART), STATO_ROSSO, false};
    }
    messagebox().showerror(QStringLiteral("Errore"), QString::fromUtf8(e.what()));
    return {QStringLiteral("Errore tecnico."), STATO_ROSSO, false};
}

// ---- New products --------------------------------------------------------------------------

std::optional<PreparazioneNuovi> LogicaSmart::prepara_nuovi(const ScelteNuovi& s,
                                                            const QSet<int>& esclusi) {
    if (s.molt_testo) {
        molt_testo = s.molt_testo->trimmed();
    }
    if (!s.modo_prezzo.isEmpty()) {
        molt_modo = s.modo_prezzo.contains(QStringLiteral("argine"))
                        ? QStringLiteral("margine")
                        : QStringLiteral("moltiplicatore");
    }
    applica_prezzi_fallback();

    PreparazioneNuovi prep;
    for (const NuovoProdottoSmart* p : nuovi_da_inserire(esclusi)) {
        prep.prodotti.push_back(*p);
    }
    if (prep.prodotti.empty()) {
        const std::vector<const NuovoProdottoSmart*> visibili = nuovi_visibili();
        const bool da_calcolare =
            std::any_of(visibili.begin(), visibili.end(), [](const NuovoProdottoSmart* p) {
                return p->costo && *p->costo > 0 && !(p->prezzo && *p->prezzo > 0);
            });
        messagebox().showinfo(
            TITOLO_SMART,
            da_calcolare
                ? QStringLiteral("Ci sono prodotti senza prezzo di vendita. Apri «Altre opzioni», "
                                 "scegli moltiplicatore o margine e scrivi il valore: così li "
                                 "calcolo dal costo.")
                : QStringLiteral(
                      "Non ci sono prodotti nuovi da inserire (con i marchi che hai scelto)."));
        return std::nullopt;
    }
    std::optional<ImpostazioniNuovi> imp = impostazioni_nuovi(s, prep.prodotti);
    if (!imp) {
        return std::nullopt;
    }
    prep.imp = std::move(*imp);
    prep.dest = percorso_listino_lavoro();
    if (prep.dest.isEmpty()) {
        avviso_listino_vuoto();
        return std::nullopt;
    }
    return prep;
}

ContestoNuoviSmart
LogicaSmart::contesto_nuovi(const ImpostazioniNuovi& imp,
                            const std::vector<NuovoProdottoSmart>& prodotti, const QString& dest,
                            const std::map<int, AssegnazioneSmart>& assegnazioni) {
    ContestoNuoviSmart ctx;
    ctx.prodotti = prodotti;
    ctx.master = file_presente(dest) ? dest : QString();
    ctx.nome_forn = imp.nome_forn;
    ctx.prefisso = imp.prefisso;
    ctx.id_reparto = imp.id_reparto;
    ctx.iva_map = imp.iva_map;
    ctx.cat_id = imp.cat_id;
    ctx.marchio_default = imp.marchio_default;
    ctx.modo_r = imp.modo_r;
    ctx.modo_c = imp.modo_c;
    ctx.modo_m = imp.modo_m;
    ctx.per_uno_r = imp.per_uno_r;
    ctx.per_uno_c = imp.per_uno_c;
    ctx.per_uno_m = imp.per_uno_m;
    ctx.assegnazioni = assegnazioni;
    return ctx;
}

EsitoFineSmart LogicaSmart::fine_nuovi(const RisultatoNuoviSmart& ris, const ImpostazioniNuovi& imp,
                                       const QString& dest, Contesto* ctx) {
    if (ris.inseriti <= 0 || !file_presente(ris.temp.temp)) {
        return {QStringLiteral("Nessun prodotto scritto."), STATO_ARANCIO, false};
    }
    const QStringList reparti(ris.combinazioni.begin(), ris.combinazioni.end());
    if (!verifica_reparti_necessari(*anagrafiche(), reparti)) {
        return {QString(), STATO_TENUE, false};
    }
    // A new workbook was stamped with no workbook at all: the confirmation then refuses one
    // that appeared at the destination meanwhile.
    CopiaDiProva copia = ris.temp;
    if (!ris.esiste) {
        copia = CopiaDiProva{ris.temp.temp, dest, -1, {}};
    }
    // A folder that cannot be made lets the copy fail with its own reason.
    QDir().mkpath(QFileInfo(dest).absolutePath());
    if (std::optional<EsitoFineSmart> fermo = metti_in_opera(copia)) {
        return *fermo;
    }
    QString nota;
    if (!ris.esiste) {
        try {
            backup_listino_lavoro();
        } catch (const ErroreBackup&) {
            nota = MESSAGGIO_BACKUP_NUOVO;
        }
    }
    rileggi(ctx);
    ricorda_fornitore(imp.nome_forn);
    nuovi_fatto = true;
    nuovi_inseriti = ris.inseriti;

    bool registro_ok = true;
    if (!ris.voci.empty()) {
        const int n = static_cast<int>(ris.voci.size());
        const EsitoRegistrazione esito =
            registra_azione(frase_n_azione(n, QStringLiteral("Aggiunto 1 prodotto"),
                                           QStringLiteral("Aggiunti {n} prodotti")),
                            dettaglio_origine(nome_file), ris.voci, QStringLiteral("aggiunti"));
        registro_ok = !esito.scrittura_fallita;
    }
    a.nuovi_prodotti.clear();
    indicizza();

    QString testo =
        QStringLiteral("%1 prodotti aggiunti in %2.").arg(ris.inseriti).arg(nome_listino());
    if (!nota.isEmpty()) {
        testo += QLatin1Char(' ') + nota;
    }
    return {testo, registro_ok && nota.isEmpty() ? STATO_VERDE : STATO_ARANCIO, true};
}

// ---- Prices --------------------------------------------------------------------------------

std::optional<PreparazionePrezzi> LogicaSmart::prepara_prezzi(const QSet<int>& esclusi) const {
    PreparazionePrezzi prep;
    prep.variazioni = prezzi_da_aggiornare(esclusi);
    if (prep.variazioni.empty()) {
        messagebox().showinfo(TITOLO_SMART, QStringLiteral("Non ci sono prezzi da aggiornare."));
        return std::nullopt;
    }
    prep.master = percorso_listino_lavoro();
    if (!file_presente(prep.master)) {
        avviso_listino_vuoto();
        return std::nullopt;
    }
    return prep;
}

EsitoFineSmart LogicaSmart::fine_prezzi(const RisultatoPrezziSmart& ris,
                                        const std::vector<VariazionePrezzo>& /*variazioni*/,
                                        const QString& /*master*/, Contesto* ctx) {
    // The written rows carry their own previous prices, and the trial is stamped with the
    // workbook it replaces.
    if (!file_presente(ris.temp.temp)) {
        return {QStringLiteral("Nessun prezzo scritto."), STATO_ARANCIO, false};
    }
    if (std::optional<EsitoFineSmart> fermo = metti_in_opera(ris.temp)) {
        return *fermo;
    }
    rileggi(ctx);
    prezzi_fatto = true;
    prezzi_scritti = ris.n_scritti;

    // One item per written row: a code shared by several products changes each of them, and
    // undoing must give every one of them its own previous price back.
    std::vector<VoceAzione> voci;
    for (const PrezzoScritto& w : ris.scritti) {
        if (w.id.trimmed().isEmpty()) {
            continue;
        }
        VoceAzione voce;
        voce.id = w.id;
        voce.desc = w.desc;
        voce.imposta_prima(COL_PREZZO_BASE, w.prima ? Valore(*w.prima) : Valore());
        voci.push_back(std::move(voce));
    }
    bool registro_ok = true;
    if (!voci.empty()) {
        const int n = static_cast<int>(voci.size());
        const EsitoRegistrazione esito =
            registra_azione(frase_n_azione(n, QStringLiteral("Aggiornato 1 prezzo"),
                                           QStringLiteral("Aggiornati {n} prezzi")),
                            dettaglio_origine(nome_file), voci, QStringLiteral("prezzi"));
        registro_ok = !esito.scrittura_fallita;
    }
    a.variazioni.clear();

    return {QStringLiteral("%1 prezzi aggiornati in %2.").arg(ris.n_scritti).arg(nome_listino()),
            registro_ok ? STATO_VERDE : STATO_ARANCIO, true};
}
