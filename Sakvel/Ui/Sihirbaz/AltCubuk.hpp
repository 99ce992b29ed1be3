#pragma once
// The bottom bar of every assistant step: a hairline, then Back (secondary), an optional
// short note, and Next (primary, the window's default button) at the right edge. Back
// lowers the setup step by one; Next runs the step's own action when it has one and
// otherwise raises the step by one. A disabled Next is drawn at half opacity and Return
// does not press it.

#include <QWidget>
#include <functional>
#include <optional>

namespace sakvel {

class Dugme;
class Uygulama;
class Yazi;

class AltCubuk : public QWidget {
    Q_OBJECT

public:
    explicit AltCubuk(Uygulama& u, QWidget* ebeveyn = nullptr);

    // Sets the bar; the step calls it whenever it rebuilds from the state. The Back
    // title takes the current language at each call.
    void ayarla(const std::optional<QString>& notMetni, const QString& ileri, bool ileriAcik,
                bool geriVar, std::function<void()> ileriEylem = {});

    Dugme* geriDugmesi() const { return geri_; }
    Dugme* ileriDugmesi() const { return ileri_; }
    Yazi* notYazisi() const { return not_; }

private:
    Uygulama& u_;
    Dugme* geri_;
    Yazi* not_;
    Dugme* ileri_;
    std::function<void()> ileriEylem_;
};

}  // namespace sakvel
