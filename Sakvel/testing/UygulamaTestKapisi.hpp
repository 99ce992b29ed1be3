#pragma once
// The tests' one door into the state object: its own published writes and private
// operations, so a test (or the windows' screenshot harness) can put the object into
// any state without running a scan or a download.

#include <optional>

#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

struct UygulamaTestKapisi {
#define SAKVEL_KAPI_YAZICISI(tip, ad, yaz) \
    static void ad(Uygulama& u, const tip& deger) { u.yaz(deger); }
    SAKVEL_YAYINLAR_OZEL(SAKVEL_KAPI_YAZICISI)
#undef SAKVEL_KAPI_YAZICISI
};

}  // namespace sakvel
