#pragma once
// An interaction that records what the application asked the user and answers from a
// script: the alerts' pressed buttons and the folders chosen, in order.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Sakvel/Services/Etkilesim.hpp"

namespace sakvel::test {

class KayitliEtkilesim : public Etkilesim {
public:
    void oneGetir() override { olaylar.push_back("one"); }
    int uyar(const Uyari& uyari) override {
        olaylar.push_back("uyari");
        uyarilar.push_back(uyari);
        if (dugmeler.empty()) return 0;
        const int dugme = dugmeler.front();
        dugmeler.pop_front();
        return dugme;
    }
    std::optional<QString> klasorSec(const KlasorPaneli& panel) override {
        olaylar.push_back("klasor");
        paneller.push_back(panel);
        if (klasorler.empty()) return std::nullopt;
        std::optional<QString> klasor;
        klasor.swap(klasorler.front());
        klasorler.pop_front();
        return klasor;
    }

    std::vector<std::string> olaylar;  // "one", "uyari", "klasor"
    std::vector<Uyari> uyarilar;
    std::vector<KlasorPaneli> paneller;
    std::deque<int> dugmeler;                       // answers to the next alerts (default 0)
    std::deque<std::optional<QString>> klasorler;  // answers to the next panels (default none)
};

}  // namespace sakvel::test
