#include "Sakvel/State/HataMetni.hpp"

#include "SakvelCore/Hata.hpp"

namespace sakvel {

QString hataMetni(const std::exception_ptr& hata) {
    try {
        std::rethrow_exception(hata);
    } catch (const Hata& h) {
        return QString::fromStdString(h.aciklama());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

}  // namespace sakvel
