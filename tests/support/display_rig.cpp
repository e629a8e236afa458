/*
 * Puts an opened file straight into the view state, drawing nothing.
 */
#include "support/display_rig.h"

void DisplayRig::openViewedFile(const QByteArray &path) {
    st.View.OpenFileName = path;
    st.View.FileNumber = PosixFileSystem().openReadOnly(path);
    st.View.ReadOffset = 1;
}
