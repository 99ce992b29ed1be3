#pragma once
// The scan state of the application: preparing (also the initial state and the state a
// failed preparation leaves), ready, running (also after a failed scan), finished, or
// paused with the reason shown to the user. It has no equality on purpose: code that
// asks for a state looks at `tur()`.

#include <QMetaType>
#include <QString>

namespace sakvel {

class TaramaDurumu {
public:
    enum class Tur { duraklatildi, hazirlaniyor, hazir, suruyor, bitti };

    static TaramaDurumu duraklatildi(QString neden) {
        return {Tur::duraklatildi, std::move(neden)};
    }
    static TaramaDurumu hazirlaniyor() { return {Tur::hazirlaniyor, {}}; }
    static TaramaDurumu hazir() { return {Tur::hazir, {}}; }
    static TaramaDurumu suruyor() { return {Tur::suruyor, {}}; }
    static TaramaDurumu bitti() { return {Tur::bitti, {}}; }

    TaramaDurumu() = default;  // preparing

    Tur tur() const { return tur_; }
    // The pause reason; empty for the other states.
    const QString& neden() const { return neden_; }

    // The text form of the diagnostic report: the case name, and for a pause the name
    // followed by the reason in parentheses and double quotes: duraklatildi("Paused"); the
    // reason is written with a string literal's escapes (\" \' \\ \n \r \t).
    QString metin() const;

private:
    TaramaDurumu(Tur tur, QString neden) : tur_(tur), neden_(std::move(neden)) {}

    Tur tur_ = Tur::hazirlaniyor;
    QString neden_;
};

// What a preparation waits for before it goes on, while the state is `hazirlaniyor`: the
// model run under way (the model check at start-up; the preparation starts when it ends),
// or the catalog's store, held by another connection when it was opened: attempt
// `deneme` of at most `enCok` comes after a pause.
struct HazirlikBeklemesi {
    enum class Neden { model, dizin };
    Neden neden = Neden::model;
    int deneme = 0;
    int enCok = 0;
    bool operator==(const HazirlikBeklemesi&) const = default;
};

}  // namespace sakvel

Q_DECLARE_METATYPE(sakvel::TaramaDurumu)
