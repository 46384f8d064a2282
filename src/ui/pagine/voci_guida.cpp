/*
 * Holds the guide's text as two ready-made lists: VOCI_GUIDA for working with the cloud till
 * service and VOCI_GUIDA_STANDALONE for working without it. A small helper turns UTF-8 literals
 * into entries made of an id, a question and an answer. Four entries whose wording suits both
 * modes are defined once and copied into each list, while the rest are written out separately.
 * Everything is built during static initialisation, in the order of the definitions, so the shared
 * entries have to stand above the lists that copy them. Nothing here chooses between the two
 * lists.
 */
#include "ui/pagine/guida.h"

// The guide's questions and answers. The questions are the entries' headings; the answers
// say what the program does, with its labels as the screens show them.

namespace {

// All three parameters have the same type, so swapping the question and the answer would still
// compile. A long answer arrives as adjacent literals, which the compiler joins with nothing in
// between, so a piece that breaks inside a sentence needs its own trailing space: without it "i
// prodotti " followed by "vengono confrontati" would read "i prodottivengono confrontati".
// Paragraphs are separated by the \n\n written in the text. The calls run during static
// initialisation, normally before main has created an application object, so this function has to
// stay free of anything that needs one.
VoceGuida voce(const char* id, const char* domanda, const char* testo) {
    // The texts hold accented letters, guillemets and dashes, which take more than one byte in
    // UTF-8. The letter è, for example, is the two bytes C3 A8, and reading them as Latin-1 would
    // show two wrong characters instead of one. The source has to be saved as UTF-8 for the same
    // reason. Each literal is read up to its terminating zero and converted into a QString with
    // its own storage. The braces pass the three values by position, so their order must match the
    // one VoceGuida expects.
    return VoceGuida{QString::fromUtf8(id), QString::fromUtf8(domanda), QString::fromUtf8(testo)};
}

// The answers that read the same in both modes.
const VoceGuida GUIDA_INTELLIGENTE =
    voce("intelligente", "Come uso Importazione Intelligente?",
         "Scegli Excel o PDF, poi il file. Le colonne vengono riconosciute da sole e i prodotti "
         "vengono confrontati con i tuoi per barcode o per codice fornitore.\n\n"
         "Prima vengono i prodotti nuovi, poi i prezzi. Dai prezzi non si torna indietro, e "
         "Indietro chiude il lavoro.\n\n"
         "Con «Non caricarli ora» tieni fuori da questo caricamento i prodotti che non vuoi; con "
         "«Rimettili» li riporti dentro.\n\n"
         "«Tranne selezionati» indica le eccezioni di categoria, reparto e marchio.\n\n"
         "In Altre opzioni un moltiplicatore o un margine calcola il prezzo di vendita quando nel "
         "file manca. Se il file ha solo l'IVA, scegli un reparto per ogni aliquota.\n\n"
         "I file che non si leggono da soli si caricano con gli strumenti manuali.");
// Used in both lists, so it names neither Cassa.xlsx nor Master.xlsx; a sentence that held in one
// mode only would need two separate entries. The answer is tied to the Gestione ID paragraph of
// the avanzate entries, which explains when the ID starts from the supplier's name and when the
// prefix can be chosen, so a change to that rule touches all of these texts. On numbering, the
// answer promises that it goes on above the highest number in use: if that is 41, new products are
// numbered after 41, even where lower numbers are free.
const VoceGuida GUIDA_PREFISSO =
    voce("prefisso", "A cosa serve la sigla dei prodotti nuovi?",
         "Ogni prodotto nuovo riceve un ID fatto della sigla e di un numero, che continua dopo il "
         "più alto già usato.\n\n"
         "Il campo della sigla parte dal nome del fornitore.\n\n"
         "La sigla appartiene al fornitore: la cambi in Fornitori, scheda Modello listino, con "
         "Cambia sigla.\n\n"
         "Aggiorna listino e Importazione Intelligente usano la stessa sigla.");
// Speaks of the working file without naming it, because the file is Cassa.xlsx in one list and
// Master.xlsx in the other. The condition that it must already exist fits both: the first list
// says that other operations stay disabled until it does, the second that it is created empty when
// missing. This answer shares the ground with two others: nuovo covers a supplier's first load and
// prezzi the prices of products already listed. For a supplier file of 100 products, 90 of them
// already present, it promises 10 additions and no price change.
const VoceGuida GUIDA_AGGIORNA =
    voce("aggiorna", "Come aggiungo solo i prodotti che mancano?",
         "Aggiorna listino, da Excel o da PDF, aggiunge soltanto i prodotti che non sono ancora "
         "nel file di lavoro, e scrive sempre in quel file.\n\n"
         "Serve che il file di lavoro esista già.\n\n"
         "I prezzi si aggiornano con Aggiorna prezzi.");
// The sample label shows the form the answer describes, the column letter followed by its title: H
// is the eighth column, headed Prezzo al pubblico. Guillemets need no backslash inside a literal,
// unlike straight double quotes. The answer covers two separate cases: columns matched wrongly,
// which the user picks by hand, and headings that are not in the first row, where the user gives
// the row number, such as 4 when three rows stand above them. As a shared entry it can only send
// the reader to screens that both modes have.
const VoceGuida GUIDA_COLONNE =
    voce("colonne", "Cosa faccio se le colonne sono sbagliate?",
         "Passa a Manuale (o Correggi a mano) e scegli tu le colonne: sono elencate per lettera "
         "e titolo, per esempio «H – Prezzo al pubblico».\n\n"
         "Se i titoli non sono nella prima riga, indica il numero della riga dei titoli.\n\n"
         "Le correzioni vengono ricordate per ogni fornitore: le vedi, e le puoi dimenticare, in "
         "Fornitori, Modello listino fornitore.");

} // namespace

// Eighteen entries: fourteen written here and four copied from the shared ones, which stay intact
// for the second list. Each id occurs once. The entries sincronizza, promo and esporta are in this
// list alone, since they are about exchanging data with the cloud service. The working file is
// called Cassa.xlsx, a name that appears in inizio, filecassa, sincronizza, nuovo, reparti and
// backup. Some facts are stated more than once and have to change together: the 20 kept copies
// stand in both filecassa and backup, and the three switches announced in avanzate must match the
// three paragraphs after it.
const std::vector<VoceGuida> VOCI_GUIDA = {
    voce("inizio", "Come inizio?",
         "Collega una cartella dedicata solo a Velmora. Dentro il programma crea Master (con il "
         "tuo file di lavoro, Cassa.xlsx), Backup ed Esportazioni.\n\n"
         "Se hai un export di Cassa in Cloud, caricalo da «Sincronizza con Cassa in Cloud»: "
         "diventa Cassa.xlsx, con tutti i fogli dell'export, e una copia va in Backup.\n\n"
         "Se parti da zero, usa Importazione Intelligente o Nuovo listino. Finché Cassa.xlsx non "
         "esiste, le altre operazioni restano disattivate.\n\n"
         "Alla fine, «Esporta per Cassa in Cloud» mette in Esportazioni i file da importare in "
         "Cassa in Cloud."),
    voce("filecassa", "Cos'è Cassa.xlsx?",
         "Cassa.xlsx è il tuo file di lavoro: una copia completa dell'export di Cassa in Cloud, "
         "con tutti i suoi fogli, non un semplice elenco di prodotti.\n\n"
         "La cartella di Velmora contiene Master, dove sta Cassa.xlsx, Backup, con le ultime 20 "
         "copie di sicurezza, ed Esportazioni, con i file per Cassa in Cloud.\n\n"
         "I listini dei fornitori sono altri file: servono ad aggiornare i prodotti e i prezzi.\n\n"
         "Una copia di sicurezza si ripristina in Impostazioni."),
    voce("tag", "A cosa servono i Tag?",
         "Ogni prodotto ha cinque Tag, tutti facoltativi.\n\n"
         "Il consiglio è usare Tag 1 per il marchio: nella schermata Tag l'opzione è accanto al "
         "nome di Tag 1.\n\n"
         "I Tag da 2 a 5 restano liberi, per quello che ti serve.\n\n"
         "I dati che sono già in Cassa in Cloud non vengono spostati."),
    voce("sincronizza", "Come carico i dati da Cassa in Cloud?",
         "In «Sincronizza con Cassa in Cloud» scegli «Carica il file esportato»: è l'export "
         "scaricato da Cassa in Cloud, non il listino di un fornitore.\n\n"
         "La prima volta crea Cassa.xlsx, con gli stessi ID dei prodotti e tutti i fogli. Le "
         "volte dopo aggiorna quei fogli (IVA, reparti, categorie, fornitori) e riporta i "
         "prodotti a come sono in Cassa in Cloud; la copia di prima resta in Backup.\n\n"
         "«Copia i prodotti nel tuo listino» aggiunge i prodotti comparsi in Cassa in Cloud che "
         "nel tuo listino mancano, senza toccare quelli che ci sono già."),
    GUIDA_INTELLIGENTE,
    voce("nuovo", "Come aggiungo i prodotti di un fornitore nuovo?",
         "Usa Nuovo listino per il primo caricamento di un fornitore, o quando Cassa.xlsx è "
         "vuoto.\n\n"
         "Scegli il file, il fornitore, la sigla dei prodotti nuovi, il reparto e il marchio. "
         "Non cambia niente finché non confermi l'anteprima.\n\n"
         "Le opzioni di IVA e di prezzo sono le stesse di Importazione Intelligente.\n\n"
         "Se i prodotti ci sono già, usa Aggiorna listino o Importazione Intelligente."),
    GUIDA_PREFISSO,
    GUIDA_AGGIORNA,
    voce("prezzi", "Come aggiorno i prezzi già in Cassa in Cloud?",
         "Aggiorna prezzi cambia i prezzi dei prodotti già nel listino con i nuovi prezzi del "
         "fornitore, e non aggiunge nulla.\n\n"
         "Un singolo prezzo lo cambi a mano in Cerca e modifica prodotti."),
    voce("promo", "Come imposto le modalità di vendita e le promozioni?",
         "Le modalità di vendita si creano nel portale o nell'app di Cassa in Cloud.\n\n"
         "In Velmora, Modalità di vendita aggiunge una modalità su Prezzo 2 o Prezzo 3 (il prezzo "
         "base non cambia); poi usa «Carica prezzi da un listino».\n\n"
         "I prodotti di quel marchio che mancano nel file perdono il prezzo della modalità.\n\n"
         "Il reparto sostitutivo è un promemoria: impostalo anche nel portale.\n\n"
         "Poi esporta e, nel portale, collega la colonna del prezzo alla modalità."),
    voce("magazzino", "Come gestisco il magazzino e le giacenze?",
         "Magazzino offre la gestione del magazzino oppure i file CSV per Cassa in Cloud.\n\n"
         "Impostare una giacenza sostituisce il numero e attiva la giacenza del prodotto. I "
         "filtri agiscono sulla tabella e sui pulsanti. Il foglio di verifica dello scaffale è "
         "una scheda della gestione.\n\n"
         "La schermata dei CSV ha le schede Da fattura, Giacenze e Movimenti. Si può caricare "
         "da una fattura: l'XML è più preciso del PDF, e una nota di credito TD04 dà un CSV di "
         "vendita (SALE).\n\n"
         "Il CSV delle giacenze ha le colonne Id / Barcode di Vendita, Magazzino Attivo, Soglia "
         "di Allarme e Giacenza; quello dei movimenti Id / Barcode di Vendita, Data, Tipo, "
         "Quantità, Costo e Note, con i tipi SUPPLY, SALE e CORRECTION.\n\n"
         "Il separatore è la virgola, i decimali hanno il punto, e il prodotto si riconosce dal "
         "Barcode di Vendita o dall'ID Esterno."),
    voce("esporta", "Come esporto per Cassa in Cloud?",
         "Dalla pagina iniziale apri «Esporta per Cassa in Cloud». Ci sono tre modi: Excel "
         "completo, un file per ogni valore di un Tag, e «Solo le modifiche».\n\n"
         "Il file ha sempre tutti i fogli di Cassa in Cloud, riempiti solo dove hai toccato "
         "qualcosa.\n\n"
         "La prima volta premi «Questo listino è già su Cassa in Cloud».\n\n"
         "Dopo l'export il programma chiede se allineare la sua fotografia interna al file: "
         "prima salva una copia in Backup, e da lì «Solo le modifiche» esporta solo le modifiche "
         "successive."),
    voce("cerca", "Come cerco e modifico un prodotto?",
         "In Cerca e modifica prodotti cerchi per nome, codice, barcode o tag; altri filtri sono "
         "nel menu Filtri.\n\n"
         "Seleziona mostra le caselle da spuntare. «Segna da eliminare» scrive «Sì» nella colonna "
         "«Da Eliminare».\n\n"
         "Non cambia niente finché non premi Salva. Poi esporta per Cassa in Cloud."),
    voce("controlli", "Come controllo gli errori prima di esportare?",
         "Controlli qualità trova nel listino i problemi che danno noia in cassa: descrizioni, "
         "prezzi, barcode o ID mancanti, doppi o non validi, reparti che non esistono, categorie "
         "che non tornano con il reparto, caratteri che la stampante non stampa.\n\n"
         "Puoi spuntare i prodotti e usare «Segna da eliminare» (prima viene salvata una copia "
         "in Backup). Il doppio clic apre il prodotto, e il rapporto si salva in Excel.\n\n"
         "Le correzioni in blocco compaiono solo quando cambiano qualcosa: «Correggi dicitura "
         "Espositore», «Elimina caratteri Non Stampabili», «Allinea la categoria al reparto». "
         "«Correggi i selezionati» corregge i prodotti spuntati.\n\n"
         "«Correggi a scorrimento» mostra una scheda alla volta, ciascuna con i suoi pulsanti.\n\n"
         "Fai i controlli prima di esportare."),
    voce("reparti", "A cosa servono IVA, reparti e categorie?",
         "Sono gli elenchi che Cassa in Cloud usa in cassa; i fornitori hanno una schermata "
         "loro.\n\n"
         "Arrivano con la sincronizzazione e stanno nei fogli di Cassa.xlsx.\n\n"
         "Per eliminare più righe insieme usa Seleziona.\n\n"
         "Quando importi un listino puoi scegliere un reparto per ogni aliquota IVA."),
    GUIDA_COLONNE,
    voce("avanzate", "Impostazioni avanzate",
         "In Impostazioni ci sono tre interruttori, tutti spenti all'inizio.\n\n"
         "Gestione ID: spento, l'ID dei prodotti nuovi parte dal nome del fornitore; acceso, "
         "puoi scegliere la sigla dell'ID per ogni fornitore.\n\n"
         "Gestione codice Minsan: spento, il codice Minsan va nel barcode 2 solo quando il "
         "prodotto non ha un barcode; acceso, va nel barcode 2 anche quando il barcode c'è, e "
         "serve anche a trovare i prodotti già nel listino.\n\n"
         "Gestione Costo e Reparto Costo: spento, costo e reparto costo dei prodotti non si "
         "toccano; acceso, in Fornitori compare la scheda «Costo e reparto costo», che li "
         "scrive sui prodotti già nel listino."),
    voce("backup", "Come ripristino una copia di sicurezza?",
         "In Impostazioni, sezione «Cartella di Velmora», scegli una copia e premi "
         "Ripristina.\n\n"
         "Prima viene copiato il Cassa.xlsx di adesso, così non perdi niente.\n\n"
         "In Backup restano le ultime 20 copie."),
};

// Fifteen entries, with the ids of the list above minus sincronizza, promo and esporta. Eleven are
// written again under the same id, and filecassa keeps its id although the file here is
// Master.xlsx. Some pairs are nearly equal: nuovo differs only in the file name and prezzi only in
// the question, so a correction to one usually belongs in the other too. Others differ in
// substance: avanzate announces two switches, without the one for costs, and backup names another
// section of the settings. No entry mentions the cloud service, and the shared ones have to keep
// to that as well.
const std::vector<VoceGuida> VOCI_GUIDA_STANDALONE = {
    voce("inizio", "Come inizio?",
         "Collega una cartella dedicata solo a Velmora. Dentro il programma crea Master (con il "
         "tuo file di lavoro, Master.xlsx), Backup ed Esportazioni.\n\n"
         "Quando manca, Master.xlsx viene creato vuoto, con i fogli Prodotti, Aliquote IVA, "
         "Reparti, Categorie e Fornitori.\n\n"
         "Per caricare i prodotti usa Importazione Intelligente o Nuovo listino."),
    voce("filecassa", "Cos'è Master.xlsx?",
         "Master.xlsx è il tuo file di lavoro, con i fogli Prodotti, Aliquote IVA, Reparti, "
         "Categorie e Fornitori. Quando manca viene creato vuoto.\n\n"
         "La cartella di Velmora contiene Master, dove sta Master.xlsx, Backup, con le ultime 20 "
         "copie di sicurezza, ed Esportazioni, per le copie che vuoi tenere da parte.\n\n"
         "I listini dei fornitori sono altri file: servono ad aggiornare i prodotti e i prezzi.\n\n"
         "Una copia di sicurezza si ripristina in Impostazioni."),
    voce("tag", "A cosa servono i Tag?",
         "Ogni prodotto ha cinque Tag, tutti facoltativi.\n\n"
         "Il consiglio è usare Tag 1 per il marchio: nella schermata Tag l'opzione è accanto al "
         "nome di Tag 1.\n\n"
         "I Tag da 2 a 5 restano liberi, per quello che ti serve. Aliquote IVA, Tag e fornitori "
         "si creano nelle loro schede, dalla pagina iniziale."),
    GUIDA_INTELLIGENTE,
    voce("nuovo", "Come aggiungo i prodotti di un fornitore nuovo?",
         "Usa Nuovo listino per il primo caricamento di un fornitore, o quando Master.xlsx è "
         "vuoto.\n\n"
         "Scegli il file, il fornitore, la sigla dei prodotti nuovi, il reparto e il marchio. "
         "Non cambia niente finché non confermi l'anteprima.\n\n"
         "Le opzioni di IVA e di prezzo sono le stesse di Importazione Intelligente.\n\n"
         "Se i prodotti ci sono già, usa Aggiorna listino o Importazione Intelligente."),
    GUIDA_PREFISSO,
    GUIDA_AGGIORNA,
    voce("prezzi", "Come aggiorno i prezzi già nel listino?",
         "Aggiorna prezzi cambia i prezzi dei prodotti già nel listino con i nuovi prezzi del "
         "fornitore, e non aggiunge nulla.\n\n"
         "Un singolo prezzo lo cambi a mano in Cerca e modifica prodotti."),
    voce("magazzino", "Come gestisco il magazzino e le giacenze?",
         "Usa Gestisci magazzino.\n\n"
         "Impostare una giacenza sostituisce il numero e attiva la giacenza del prodotto. I "
         "filtri agiscono sulla tabella e sui pulsanti. Il foglio di verifica dello scaffale è "
         "una scheda della gestione."),
    voce("cerca", "Come cerco e modifico un prodotto?",
         "In Cerca e modifica prodotti cerchi per nome, codice, barcode o tag; altri filtri sono "
         "nel menu Filtri.\n\n"
         "Seleziona mostra le caselle da spuntare. «Segna da eliminare» scrive «Sì» nella colonna "
         "«Da Eliminare».\n\n"
         "Non cambia niente finché non premi Salva."),
    voce("controlli", "Come controllo gli errori nel listino?",
         "Controlli qualità trova nel listino i problemi più comuni: descrizioni, prezzi, "
         "barcode o ID mancanti, doppi o non validi, reparti che non esistono, categorie che non "
         "tornano con il reparto, caratteri che la stampante non stampa.\n\n"
         "Puoi spuntare i prodotti e usare «Segna da eliminare» (prima viene salvata una copia "
         "in Backup). Il doppio clic apre il prodotto, e il rapporto si salva in Excel.\n\n"
         "Le correzioni in blocco compaiono solo quando cambiano qualcosa: «Correggi dicitura "
         "Espositore», «Elimina caratteri Non Stampabili», «Allinea la categoria al reparto». "
         "«Correggi i selezionati» corregge i prodotti spuntati.\n\n"
         "«Correggi a scorrimento» mostra una scheda alla volta, ciascuna con i suoi pulsanti."),
    voce("reparti", "A cosa servono IVA, reparti e categorie?",
         "Sono gli elenchi dei prodotti del tuo listino; i fornitori hanno una schermata loro.\n\n"
         "Stanno nei fogli di Master.xlsx, e si creano nelle loro schede dalla pagina "
         "iniziale.\n\n"
         "Per eliminare più righe insieme usa Seleziona.\n\n"
         "Quando importi un listino puoi scegliere un reparto per ogni aliquota IVA."),
    GUIDA_COLONNE,
    voce("avanzate", "Impostazioni avanzate",
         "In Impostazioni ci sono due interruttori, tutti e due spenti all'inizio.\n\n"
         "Gestione ID: spento, l'ID dei prodotti nuovi parte dal nome del fornitore; acceso, "
         "puoi scegliere la sigla dell'ID per ogni fornitore.\n\n"
         "Gestione codice Minsan: spento, il codice Minsan va nel barcode 2 solo quando il "
         "prodotto non ha un barcode; acceso, va nel barcode 2 anche quando il barcode c'è, e "
         "serve anche a trovare i prodotti già nel listino."),
    voce("backup", "Come ripristino una copia di sicurezza?",
         "In Impostazioni, sezione «Cartella di lavoro», scegli una copia e premi Ripristina.\n\n"
         "Prima viene copiato il Master.xlsx di adesso, così non perdi niente.\n\n"
         "In Backup restano le ultime 20 copie."),
};
