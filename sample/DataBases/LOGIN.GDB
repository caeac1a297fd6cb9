Velmar sample login database (Firebird 2). The installer stores it as Login_NNNNNNN.vs.
