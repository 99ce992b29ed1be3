#pragma once
// The assistant's step views, one per setup step: 0 welcome, 1 computer check, 2 privacy,
// 3 Lightroom, 4 model, any other value the download step. Each is a fresh widget made
// when the step is shown; it draws from the state object and ends with an `AltCubuk`.

#include <QWidget>

namespace sakvel {

class Uygulama;

// A new view of step `adim`, parented to `ebeveyn`.
QWidget* sihirbazAdimi(Uygulama& u, int adim, QWidget* ebeveyn);

}  // namespace sakvel
