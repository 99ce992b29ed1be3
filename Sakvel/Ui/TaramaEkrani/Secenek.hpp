#pragma once
// An option of the scan window: a 13-pixel semibold title over a 12-pixel description;
// with a check box beside it when it is bound to a setting (clicking the texts toggles
// the box too).

#include <QWidget>
#include <functional>

class QCheckBox;

namespace sakvel {

class Yazi;

class Secenek : public QWidget {
    Q_OBJECT

public:
    // `kutulu`: with a check box in front.
    explicit Secenek(bool kutulu, QWidget* ebeveyn = nullptr);

    void ayarla(const QString& baslik, const QString& aciklama);
    // The box shows `secili`; a click calls `degisti` with the new value.
    void setSecili(bool secili);
    void setDegisince(std::function<void(bool)> degisti) { degisti_ = std::move(degisti); }

    QCheckBox* kutu() const { return kutu_; }
    QString baslik() const;

protected:
    void mouseReleaseEvent(QMouseEvent* olay) override;

private:
    QCheckBox* kutu_ = nullptr;
    Yazi* baslik_;
    Yazi* aciklama_;
    std::function<void(bool)> degisti_;
};

}  // namespace sakvel
