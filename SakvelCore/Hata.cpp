#include "Hata.hpp"
