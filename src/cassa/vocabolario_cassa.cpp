#include "core/vocabolario_cassa.h"

#include "core/prezzi_codici.h"
#include "piattaforma/scrittura_atomica.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

const QRegularExpression& spazi() {
    static const QRegularExpression re(QStringLiteral("\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool parola_vera(const QString& testo) {
    const QString t = testo.trimmed().toLower();
    return t == QStringLiteral("sì") || t == QLatin1String("si") || t == QLatin1String("true") ||
           t == QLatin1String("yes") || t == QLatin1String("1");
}

// The first row's first non-empty value under a title of the version sheet.
std::optional<Valore> dal_foglio_versione(const FogliCassa& fogli, const QString& titolo) {
    for (const auto& [nome, foglio] : fogli) {
        if (nome.trimmed().toLower() != QLatin1String("versione")) {
            continue;
        }
        if (foglio.righe.empty()) {
            return std::nullopt;
        }
        for (const auto& [colonna, valore] : foglio.righe.front()) {
            if (colonna.trimmed().toLower() != titolo) {
                continue;
            }
            if (valore.vuoto() || (valore.e_testo() && valore.testo().trimmed().isEmpty())) {
                continue;
            }
            return valore;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// A stored deletion flag taken as a whole number, as the older files may hold it.
int intero_scheda(const Json& v) {
    auto limita = [](long double n) {
        const long double lim = std::numeric_limits<int>::max();
        return static_cast<int>(std::clamp(n, -lim, lim));
    };
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_integer()) {
        return limita(static_cast<long double>(v.get<std::int64_t>()));
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        return std::isfinite(d) ? limita(d) : 0;
    }
    if (v.is_string()) {
        bool ok = false;
        const qlonglong n = da_json(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? limita(static_cast<long double>(n)) : 0;
    }
    return 0;
}

QString campo_csv(const QString& campo) {
    if (!campo.contains(QLatin1Char(',')) && !campo.contains(QLatin1Char('"')) &&
        !campo.contains(QLatin1Char('\n')) && !campo.contains(QLatin1Char('\r'))) {
        return campo;
    }
    QString citato = campo;
    citato.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + citato + QLatin1Char('"');
}

} // namespace

// ---- Registry sheets -----------------------------------------------------------------------

QString chiave_colonna(const QString& nome) {
    QString t = nome;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(spazi(), QStringLiteral(" "));
    return t.trimmed().toLower();
}

Valore valore_riga_colonna(const RigaAnagrafica& riga, const QString& colonna) {
    if (const Valore* v = riga.trova(colonna)) {
        return *v;
    }
    const QString chiave = chiave_colonna(colonna);
    for (const auto& [titolo, valore] : riga) {
        if (chiave_colonna(titolo) == chiave) {
            return valore;
        }
    }
    return {};
}

RigaValori proietta_riga_su_colonne(const QStringList& intestazione, const RigaValori& riga,
                                    const QStringList& destinazione) {
    MappaOrdinata<qsizetype> posizioni;
    for (qsizetype i = 0; i < intestazione.size(); ++i) {
        posizioni.imposta(chiave_colonna(intestazione[i]), i);
    }
    RigaValori risultato;
    risultato.reserve(static_cast<std::size_t>(destinazione.size()));
    for (const QString& titolo : destinazione) {
        const qsizetype* pos = posizioni.trova(chiave_colonna(titolo));
        if (pos != nullptr && *pos < static_cast<qsizetype>(riga.size())) {
            risultato.push_back(riga[static_cast<std::size_t>(*pos)]);
        } else {
            risultato.emplace_back();
        }
    }
    return risultato;
}

std::optional<Valore> versione_da_fogli(const FogliCassa& fogli) {
    return dal_foglio_versione(fogli, QStringLiteral("versione"));
}

std::optional<Valore> id_punto_vendita_da_fogli(const FogliCassa& fogli) {
    return dal_foglio_versione(fogli, QStringLiteral("id punto vendita"));
}

int n_righe_anagrafica(const FogliCassa& fogli) {
    int n = 0;
    for (const QString& nome : FOGLI_ANAGRAFICA) {
        if (const FoglioAnagrafica* f = fogli.trova(nome)) {
            n += static_cast<int>(f->righe.size());
        }
    }
    return n;
}

bool ha_fogli_anagrafica(const FogliCassa& fogli) {
    return std::any_of(FOGLI_ANAGRAFICA.begin(), FOGLI_ANAGRAFICA.end(), [&](const QString& n) {
        const FoglioAnagrafica* f = fogli.trova(n);
        return f != nullptr && !f->colonne.isEmpty();
    });
}

// ---- Service workbooks ---------------------------------------------------------------------

std::optional<FoglioAnagrafica> valori_da_foglio(const Foglio& foglio, bool con_righe) {
    OpzioniLettura opzioni;
    if (!con_righe) {
        opzioni.fino_alla_riga = 1;
    }
    // The rows actually stored are walked; the size the sheet declares is never trusted.
    LettoreRighe righe = foglio.righe(opzioni);
    if (!righe.prossima() || righe.numero() != 1) {
        return std::nullopt;
    }
    FoglioAnagrafica letto;
    for (const Valore& v : righe.valori()) {
        letto.colonne << (v.vuoto() ? QString() : (v.e_testo() ? v.testo() : testo_valore(v)));
    }
    while (!letto.colonne.isEmpty() && letto.colonne.last().isEmpty()) {
        letto.colonne.removeLast();
    }
    if (letto.colonne.isEmpty()) {
        return std::nullopt;
    }
    if (!con_righe) {
        return letto;
    }
    const std::size_t n = static_cast<std::size_t>(letto.colonne.size());
    while (righe.prossima()) {
        const RigaValori& valori = righe.valori();
        RigaAnagrafica riga;
        bool piena = false;
        for (std::size_t i = 0; i < n; ++i) {
            Valore v = i < valori.size() ? valori[i] : Valore();
            if (v.e_testo() && v.testo().trimmed().isEmpty()) {
                v = Valore();
            }
            piena = piena || !v.vuoto();
            riga.imposta(letto.colonne[static_cast<qsizetype>(i)], std::move(v));
        }
        if (piena) {
            letto.righe.push_back(std::move(riga));
        }
    }
    return letto;
}

FogliCassa leggi_export_cassa(const QString& percorso) {
    const Libro libro = apri_libro(percorso, {.modo = ModoApertura::Flusso});
    FogliCassa fogli;
    for (int i = 0; i < libro.numero_fogli(); ++i) {
        const Foglio& foglio = libro.foglio(i);
        const QString nome = foglio.nome();
        // The products are read only when needed, by the snapshot; their titles suffice here.
        if (auto letto = valori_da_foglio(foglio, nome != FOGLIO_PRODOTTI)) {
            fogli.imposta(nome, std::move(*letto));
        }
    }
    return fogli;
}

Foglio& sostituisci_foglio_valori(Libro& wb, const QString& nome, const QStringList& colonne,
                                  const std::vector<RigaAnagrafica>& righe) {
    const int posizione = wb.indice_foglio(nome);
    if (posizione >= 0) {
        wb.rimuovi_foglio(nome);
    }
    Foglio& foglio = wb.crea_foglio(nome, posizione);
    if (colonne.isEmpty()) {
        return foglio;
    }
    for (qsizetype c = 0; c < colonne.size(); ++c) {
        foglio.imposta(1, static_cast<int>(c) + 1, colonne[c]);
    }
    int r = 2;
    for (const RigaAnagrafica& riga : righe) {
        for (qsizetype c = 0; c < colonne.size(); ++c) {
            if (const Valore* v = riga.trova(colonne[c]); v != nullptr && !v->vuoto()) {
                foglio.imposta(r, static_cast<int>(c) + 1, *v);
            }
        }
        ++r;
    }
    return foglio;
}

void ordina_fogli_cassa(Libro& wb) {
    const QStringList attuali = wb.nomi_fogli();
    QStringList obiettivo;
    for (const QString& nome : ORDINE_FOGLI) {
        if (attuali.contains(nome)) {
            obiettivo << nome;
        }
    }
    for (const QString& nome : attuali) {
        if (!obiettivo.contains(nome)) {
            obiettivo << nome;
        }
    }
    try {
        for (qsizetype i = 0; i < obiettivo.size(); ++i) {
            if (wb.indice_foglio(obiettivo[i]) != i) {
                wb.sposta_foglio(obiettivo[i], static_cast<int>(i));
            }
        }
    } catch (const std::exception&) {
        // The order reached so far is a usable one; the service reads sheets by name.
    }
}

// ---- VAT exemption natures -----------------------------------------------------------------

const QStringList NATURE_ETICHETTE = {
    QStringLiteral("N1"),   QStringLiteral("N2"),   QStringLiteral("N2.1"), QStringLiteral("N2.2"),
    QStringLiteral("N3"),   QStringLiteral("N3.1"), QStringLiteral("N3.2"), QStringLiteral("N3.3"),
    QStringLiteral("N3.4"), QStringLiteral("N3.5"), QStringLiteral("N3.6"), QStringLiteral("N4"),
    QStringLiteral("N5"),   QStringLiteral("N6"),   QStringLiteral("N6.1"), QStringLiteral("N6.2"),
    QStringLiteral("N6.3"), QStringLiteral("N6.4"), QStringLiteral("N6.5"), QStringLiteral("N6.6"),
    QStringLiteral("N6.7"), QStringLiteral("N6.8"), QStringLiteral("N6.9"), QStringLiteral("N7")};

std::optional<QString> natura_a_file(const QString& etichetta) {
    QString t = etichetta.trimmed();
    if (t.isEmpty() || t == QStringLiteral("—")) {
        return std::nullopt;
    }
    t = t.toUpper();
    t.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (t.startsWith(QLatin1Char('N')) && !t.startsWith(QLatin1String("N_"))) {
        t = QStringLiteral("N_") + t.mid(1);
    }
    return t;
}

QString natura_da_file(const Valore& valore) {
    if (valore.vuoto()) {
        return {};
    }
    const QString t = (valore.e_testo() ? valore.testo() : testo_valore(valore)).trimmed();
    const QString minuscolo = t.toLower();
    if (t.isEmpty() || minuscolo == QLatin1String("none") || minuscolo == QLatin1String("nan")) {
        return {};
    }
    if (minuscolo.startsWith(QLatin1String("n_"))) {
        QString resto = t.mid(2);
        resto.replace(QLatin1Char('_'), QLatin1Char('.'));
        return QStringLiteral("N") + resto;
    }
    return t;
}

// ---- Snapshot cards ------------------------------------------------------------------------

const std::vector<int> COLONNE_IDENTITA_EXPORT = {2,  13, 14, 29, 30, 31, 40,
                                                  42, 43, 44, 45, 46, 47, 48};
const std::vector<int> COLONNE_PREZZO_EXPORT = {22, 23, 24};
const std::vector<int> COLONNE_EXTRA_EXPORT = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                               15, 16, 17, 18, 19, 20, 21, 28, 32, 33,
                                               34, 35, 36, 37, 38, 39, 41, 49};

Json scheda_a_json(const SchedaCassa& scheda) {
    Json j = Json::object();
    j["i"] = a_json(scheda.i);
    j["p"] = a_json(scheda.p);
    j["x"] = scheda.x;
    if (scheda.e) {
        j["e"] = a_json(*scheda.e);
    }
    return j;
}

std::optional<SchedaCassa> scheda_da_json(const Json& valore) {
    if (!valore.is_object()) {
        return std::nullopt;
    }
    SchedaCassa s;
    auto testo = [&](const char* chiave) -> std::optional<QString> {
        const auto it = valore.find(chiave);
        if (it == valore.end()) {
            return std::nullopt;
        }
        return it->is_string() ? da_json(it->get<std::string>())
                               : da_json(it->dump(-1, ' ', false, Json::error_handler_t::replace));
    };
    s.i = testo("i").value_or(QString());
    s.p = testo("p").value_or(QString());
    s.e = testo("e");
    const auto x = valore.find("x");
    s.x = x == valore.end() ? 0 : intero_scheda(*x);
    return s;
}

bool stessa_scheda(const SchedaCassa& ora, const std::optional<SchedaCassa>& prima) {
    if (!prima) {
        return false;
    }
    if (ora.i != prima->i || ora.p != prima->p || ora.x != prima->x) {
        return false;
    }
    if (prima->e && ora.e != prima->e) {
        return false;
    }
    return true;
}

bool stessa_scheda(const SchedaCassa& ora, const Json& prima) {
    return stessa_scheda(ora, scheda_da_json(prima));
}

// ---- File names ----------------------------------------------------------------------------

QString nome_export_marchio(const QString& marchio) {
    static const QRegularExpression non_parola(QStringLiteral("[^\\p{L}\\p{N}_]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString t = marchio.trimmed();
    t.replace(non_parola, QStringLiteral("_"));
    qsizetype inizio = 0;
    qsizetype fine = t.size();
    while (inizio < fine && t[inizio] == QLatin1Char('_')) {
        ++inizio;
    }
    while (fine > inizio && t[fine - 1] == QLatin1Char('_')) {
        --fine;
    }
    t = t.mid(inizio, fine - inizio);
    // Fifty characters, not fifty UTF-16 units: a letter outside the basic plane is never cut.
    const QList<uint> punti = t.toUcs4();
    if (punti.size() > 50) {
        t = QString::fromUcs4(reinterpret_cast<const char32_t*>(punti.constData()), 50);
    }
    return t.isEmpty() ? QStringLiteral("Senza_marchio") : t;
}

// ---- Truth words ---------------------------------------------------------------------------

bool e_da_eliminare_valore(const Valore& v) {
    if (v.vuoto()) {
        return false;
    }
    if (v.e_testo()) {
        return !v.testo().isEmpty() && parola_vera(v.testo());
    }
    if (v.e_booleano()) {
        return v.booleano();
    }
    if (v.e_numero()) {
        return v.numero() != 0;
    }
    return true;
}

bool e_magazzino_attivo(const Valore& v) {
    if (v.vuoto() || (v.e_testo() && v.testo().isEmpty())) {
        return false;
    }
    if (v.e_booleano()) {
        return v.booleano();
    }
    return parola_vera(v.e_testo() ? v.testo() : testo_valore(v));
}

QString valore_magazzino_excel(bool attivo) {
    return attivo ? QStringLiteral("Sì") : QStringLiteral("No");
}

std::optional<double> numero_giacenza(const Valore& v) {
    if (v.vuoto() || v.e_booleano() || (v.e_testo() && v.testo().isEmpty())) {
        return std::nullopt;
    }
    if (v.e_numero()) {
        return v.numero();
    }
    if (v.e_testo()) {
        return prezzo_a_numero(v);
    }
    return std::nullopt;
}

// ---- Stock CSVs ----------------------------------------------------------------------------

const std::vector<std::pair<QString, QString>> TIPI_MOVIMENTO_CASSA = {
    {QStringLiteral("Carico"), QStringLiteral("SUPPLY")},
    {QStringLiteral("Scarico"), QStringLiteral("SALE")},
    {QStringLiteral("Rettifica"), QStringLiteral("CORRECTION")}};

std::optional<QString> tipo_movimento_cassa(const QString& tipo) {
    for (const auto& [parola, csv] : TIPI_MOVIMENTO_CASSA) {
        if (parola == tipo) {
            return csv;
        }
    }
    return std::nullopt;
}

QByteArray testo_csv_magazzino(const QStringList& intestazione,
                               const std::vector<QStringList>& righe) {
    QString testo;
    auto riga_csv = [&](const QStringList& campi) {
        for (qsizetype i = 0; i < campi.size(); ++i) {
            if (i > 0) {
                testo += QLatin1Char(',');
            }
            testo += campo_csv(campi[i]);
        }
        testo += QLatin1Char('\n');
    };
    riga_csv(intestazione);
    for (const QStringList& riga : righe) {
        riga_csv(riga);
    }
    return QByteArray("\xEF\xBB\xBF") + testo.toUtf8();
}

void scrivi_csv_magazzino(const QString& percorso, const QStringList& intestazione,
                          const std::vector<QStringList>& righe) {
    scrivi_byte_atomico(percorso, testo_csv_magazzino(intestazione, righe));
}
