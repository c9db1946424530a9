// A tree that brings inline assembly back: the layering check must fail.
void Barrier(double& v)
{
    asm("" : "+x"(v));
}
