// A library whose only purpose is to carry a version block.
int versionInfoFixture()
{
    return 1;
}
