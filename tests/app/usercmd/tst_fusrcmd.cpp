int unusedDialogPlaceholder = 0;
