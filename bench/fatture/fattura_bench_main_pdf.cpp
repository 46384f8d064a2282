// fattura_bench FILE.pdf: the PDF part of the invoice bench (fattura_bench_pdf.h), until it joins
// the invoice bench's own entry.

#include "fattura_bench_pdf.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: fattura_bench FILE.pdf\n");
        return 2;
    }
    return fattura_bench_pdf(QString::fromLocal8Bit(argv[1]));
}
