#pragma once
// The windows' widget style: Qt's Fusion with the application's own check box, whose
// box stands out from its background in both appearances (an `ikincil` outline around
// the window colour when unticked, an amber box with a `kehribar` outline and a dark
// tick when ticked). A disabled box dims its fill and tick but keeps its outline.

class QStyle;

namespace sakvel {

// A new instance; QApplication::setStyle takes it over.
QStyle* sakvelStili();

}  // namespace sakvel
