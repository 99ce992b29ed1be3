#pragma once
// One note per waiting disk, in the waiting-disk order; rebuilt only when the texts change.

#include <QStringList>
#include <QWidget>

namespace sakvel {

class DiskNotlari : public QWidget {
    Q_OBJECT

public:
    explicit DiskNotlari(bool uyari, int aralik, QWidget* ebeveyn = nullptr);

    void ayarla(const QStringList& metinler);
    const QStringList& metinler() const { return metinler_; }

private:
    bool uyari_;
    QStringList metinler_;
};

}  // namespace sakvel
