#include "core/scan/namepool.h"

#include <algorithm>

namespace kestrix {

QString TNamePool::Make(QStringView text) {
    const qsizetype n = text.size();
    if (n + 1 > BlockChars / 8)
        return text.toString(); // a long name has its own block
    if (FBlock.isNull() || FUsed + n + 1 > FBlock.size()) {
        FBlock = QString(BlockChars, Qt::Uninitialized);
        FUsed = 0;
    }
    // Written past the end of every name given out so far: no QString reads those characters.
    QString::DataPointer& block = FBlock.data_ptr();
    char16_t* at = block.data() + FUsed;
    std::copy_n(text.utf16(), n, at);
    at[n] = u'\0'; // utf16() of a name is terminated, as for any QString
    FUsed += n + 1;
    block.d_ptr()->ref();
    return QString(QString::DataPointer(block.d_ptr(), at, n));
}

} // namespace kestrix
