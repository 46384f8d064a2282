#include "piattaforma/blocchi_grandi.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>

// Arrays that grow across the large-block threshold keep their contents, large blocks start on
// a huge-page boundary, and each block goes back the way it came (the sanitizer checks that).
TEST(BlocchiGrandi, CresconoOltreLaSogliaSenzaPerdereNulla) {
    VettoreGrande<std::uint64_t> numeri;
    for (std::uint64_t i = 0; i < 600'000; ++i) {
        numeri.push_back(i * 7);
    }
    ASSERT_EQ(numeri.size(), 600'000u);
    for (std::uint64_t i = 0; i < numeri.size(); i += 997) {
        ASSERT_EQ(numeri[i], i * 7);
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(numeri.data()) %
                  AllocatoreGrande<std::uint64_t>::PAGINA,
              0u);
    numeri.resize(10);
    numeri.shrink_to_fit();
    EXPECT_EQ(numeri.back(), 63u);

    // Texts moved by the growth stay whole.
    VettoreGrande<QString> testi;
    for (int i = 0; i < 50'000; ++i) {
        testi.push_back(QString::number(i));
    }
    EXPECT_EQ(testi[49'999], QStringLiteral("49999"));
    EXPECT_EQ(testi[12'345], QStringLiteral("12345"));
}
