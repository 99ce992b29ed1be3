#pragma once
// Private fields of the catalog decisions and catalog changes.

#include <QSet>
#include <QString>
#include <map>

#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

struct Uygulama::Kataloglar {
    // Catalogs being handled as newly opened (their photo list is read in the
    // background, or the question waits for the user): not handled twice at once.
    QSet<QString> isleniyor;
    // Answers for catalogs whose id cannot be stored in the decisions setting: kept for
    // this run, so the user is asked once.
    std::map<QString, bool> oturumKararlari;
};

}  // namespace sakvel
