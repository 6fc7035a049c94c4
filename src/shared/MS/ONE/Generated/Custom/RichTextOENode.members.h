// Hand-written members of JcidRichTextOENodeGenerated (included in its body).

// The page's default paragraph style as the tree root has it registered, or
// null; looking it up must change nothing. The node class answers it.
virtual JcidParagraphStyleObjectGenerated* DefaultParagraphStyle() const {
    return nullptr;
}
