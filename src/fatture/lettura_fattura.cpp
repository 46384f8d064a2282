/*
 * Decides which reader an invoice file goes to and returns its outcome along with the reading
 * behind it. lettura_fattura checks that the path is a regular file, reads its first bytes and
 * combines them with the file extension to choose between the XML and the PDF reader. A PDF
 * extension skips the XML reader, and an XML or .p7m extension makes its answer final.
 * leggi_fattura and the operation wrapper below reduce the result to the outcome alone.
 */
#include "fatture/lettura_fattura.h"

#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True for an existing regular file, links followed. Nothing is opened, so a named pipe can
// never block here.
bool file_regolare_fattura(const QString& percorso) {
    if (percorso.isEmpty()) {
        return false;
    }
    struct stat st {};
    return ::stat(QFile::encodeName(percorso).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first bytes of the file, or the errno of the failure. The file is opened without
// waiting, and refused unless it is still a regular file once open, so a pipe swapped in after
// the check cannot block either.
struct TestaFattura {
    QByteArray byte;
    int errore = 0;
};

TestaFattura leggi_testa_fattura(const QString& percorso) {
    TestaFattura t;
    try {
        // An ErroreIO raised here becomes an error code, so the caller handles it like a failed
        // open.
        controlla_guasto(OperazioneFile::Lettura, percorso);
    } catch (const ErroreIO& e) {
        t.errore = e.codice();
        return t;
    }
    const int fd =
        ::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        t.errore = errno;
        return t;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        t.errore = errno;
    } else if (!S_ISREG(st.st_mode)) {
        // Reported as missing, so lettura_fattura gives the same message as when the first check
        // fails.
        t.errore = ENOENT;
    } else {
        t.byte.resize(BYTE_TESTA_FATTURA);
        qint64 letti = 0;
        // A single read may return fewer bytes than asked for, so reading goes on until the buffer
        // is full, the file ends or an error other than an interruption occurs.
        while (letti < BYTE_TESTA_FATTURA) {
            const ssize_t n =
                ::read(fd, t.byte.data() + letti, static_cast<size_t>(BYTE_TESTA_FATTURA - letti));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                t.errore = errno;
                break;
            }
            if (n == 0) {
                break;
            }
            letti += n;
        }
        // Cuts the buffer to the bytes really read; a short file must not leave unfilled bytes for
        // the content tests.
        t.byte.resize(letti);
    }
    ::close(fd);
    return t;
}

bool finisce_con_fattura(const QString& percorso, const char* estensione) {
    return percorso.endsWith(QLatin1String(estensione), Qt::CaseInsensitive);
}

} // namespace

LetturaFattura lettura_fattura(const QString& percorso, const AmbienteFatturaPdf& ambiente) {
    LetturaFattura l;
    if (!file_regolare_fattura(percorso)) {
        l.esito = errore_fattura(MSG_FATTURA_NON_TROVATA, QString());
        return l;
    }
    const TestaFattura testa = leggi_testa_fattura(percorso);
    if (testa.errore != 0) {
        if (testa.errore == ENOENT) {
            // Gone, or no longer a regular file, since the check.
            l.esito = errore_fattura(MSG_FATTURA_NON_TROVATA, QString());
        } else {
            l.esito = errore_fattura(
                MSG_FATTURA_NON_APRIBILE + descrizione_errore_sistema(testa.errore), percorso);
        }
        return l;
    }
    const bool nome_xml =
        finisce_con_fattura(percorso, ".xml") || finisce_con_fattura(percorso, ".p7m");
    const bool nome_pdf = finisce_con_fattura(percorso, ".pdf");
    // The extension counts as well, because a signed or Base64 file may show neither mark in its
    // first bytes.
    const bool sembra_xml =
        testa.byte.contains('<') || testa.byte.contains("FatturaElettronica") || nome_xml;

    std::optional<LetturaXmlFattura> xml;
    if (sembra_xml && !nome_pdf) {
        xml = lettura_fattura_xml(percorso);
        // Without an XML extension a failure is not final: a PDF can contain "<" too, so its
        // signature is tested next.
        if (xml->esito.ok || nome_xml) {
            l.esito = xml->esito;
            l.xml = std::move(xml);
            return l;
        }
    }
    if (nome_pdf || testa.byte.startsWith("%PDF-")) {
        l.pdf = leggi_righe_fattura_pdf(percorso, ambiente);
        l.esito = esito_lettura_pdf(*l.pdf, percorso);
        return l;
    }
    // Content that resembled XML but was not a PDF keeps the XML reader's more specific error.
    if (xml) {
        l.esito = xml->esito;
        l.xml = std::move(xml);
        return l;
    }
    l.esito = errore_fattura(MSG_FATTURA_TIPO_SCONOSCIUTO, percorso);
    return l;
}

EsitoFattura leggi_fattura(const QString& percorso, const AmbienteFatturaPdf& ambiente) {
    return lettura_fattura(percorso, ambiente).esito;
}

Json leggi_fattura_operazione(const QString& percorso, const Json& /*parametri*/,
                              const QString& /*file_modelli*/,
                              const FunzioneAvanzamento& /*avanzamento*/) {
    return esito_fattura_a_json(leggi_fattura(percorso));
}

OperazioniLettura operazioni_lettura_fattura() {
    return {{QStringLiteral("fattura"), leggi_fattura_operazione}};
}
