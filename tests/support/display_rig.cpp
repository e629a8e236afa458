#include "support/display_rig.h"

void DisplayRig::openViewedFile(const QByteArray &path) {
    st.OpenFileName = path;
    st.FileNumber = PosixFileSystem().openReadOnly(path);
    st.ReadOffset = 1;
}
