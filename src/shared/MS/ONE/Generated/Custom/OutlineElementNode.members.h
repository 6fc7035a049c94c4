// Hand-written members of JcidOutlineElementNodeGenerated (included in its body).

// Brings the stored collapse byte in line with a changed collapse flag.
void PrepareWrite();
